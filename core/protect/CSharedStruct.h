#pragma once
// The file-manager integration's last password and hint, kept between its processes in the
// shared block (platform/SharedBlock.h). Layout of the 2052 bytes:
//
//   0     1024  the password's data-protection blob (only its first length bytes count)
//   1024  4     the blob's length, int32 little-endian; 0 = empty
//   1028  1024  the hint in clear, ended by a NUL (at most 1023 bytes)
//
// When the block cannot be used (refused, or no session runtime folder) the object works on
// a private block of zeros of its own: reads find it empty, writes and clears change nothing
// shared. Nothing is reported.
#include <functional>

#include "platform/CString.h"
#include "platform/Secret.h"
#include "platform/SharedBlock.h"
#include "platform/WipedBytes.h"

class CSharedStruct {
public:
    // The session's shared block.
    CSharedStruct();
    // The block at path (tests); an empty path gives the private block.
    explicit CSharedStruct(CString path);
    CSharedStruct(const CSharedStruct&) = delete;
    CSharedStruct& operator=(const CSharedStruct&) = delete;

    static constexpr size_t kBlobSize = 1024;
    static constexpr size_t kLengthOffset = 1024;
    static constexpr size_t kHintOffset = 1028;
    static constexpr size_t kMaxHintBytes = 1023;

    // Zeroes all 2052 bytes.
    void Clear();
    // The cached password and hint; false (both empty) when the cache is empty, its length
    // is outside 1 to 1024 or the blob does not open.
    bool Read(Tresora::Platform::Secret& password, CString& hint);
    // Protects and stores password and hint (cut to 1023 bytes on a character boundary).
    // Stores nothing when the blob would exceed 1024 bytes or protection fails; false then.
    bool Write(const CString& password, const CString& hint);
    // Whether the last operation reached the shared block.
    bool LastUsedSharedBlock() const { return m_shared; }

private:
    bool Use(bool exclusive, const std::function<void(unsigned char*)>& use);

    CString m_path;
    Tresora::Platform::Wiped<unsigned char[Tresora::Platform::kSharedBlockSize]> m_private;
    bool m_shared = false;
};
