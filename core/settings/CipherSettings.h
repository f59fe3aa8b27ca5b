#pragma once
// The cipher, key-derivation hash, key length and format version of one encrypted file, and
// the hexadecimal text in which the trailer stores bytes.
#include <cstddef>
#include <cstdint>

#include "core/settings/CRegValueBase.h"
#include "platform/CString.h"

namespace Tresora::Security {

enum CipherId : int32_t { CipherBlowfish = 0, CipherAES = 1 };
enum HashId : int32_t { HashMD5 = 0, HashSHA256_28 = 1, HashSHA256 = 2 };

class CipherSettings {
public:
    static constexpr int32_t kCurrentVersion = 6;

    CipherSettings() = default;
    CipherSettings(int32_t cipherId, int32_t hashId, int32_t keyLength, int32_t version);

    // AES or the user's chosen cipher, SHA-256 key of 32 bytes, version 6.
    void LoadDefaults();
    // Replaces a record with out-of-range settings by the defaults.
    void Validate();

    int32_t GetHashKeyLength() const;
    int32_t GetBlockSize() const { return cipherId == CipherAES ? 16 : 8; }
    bool Equals(const CipherSettings& other) const;

    int32_t GetCipherId() const { return cipherId; }
    int32_t GetHashId() const { return hashId; }
    int32_t GetKeyLength() const { return keyLength; }
    int32_t GetVersion() const { return version; }
    int64_t GetOriginalSize() const { return originalSize; }
    void SetOriginalSize(int64_t size) { originalSize = size; }
    void ClearHashId() { hashId = HashMD5; }
    void SetKeyLength16() { keyLength = 16; }

    // The "cipher" setting: the cipher of new files, default AES.
    static CRegDWORD CipherRegistryValue();

private:
    int32_t cipherId = 0;
    int32_t hashId = 0;
    int32_t keyLength = 0;
    int32_t version = 0;
    int64_t originalSize = 0;
};

// Two upper-case hexadecimal characters a byte; empty for no bytes.
CString BytesToHex(const unsigned char* bytes, size_t count);
// Converts count characters (count / 2 bytes) into out. False for an odd count, or at the
// first pair holding a character that is no hexadecimal digit (earlier bytes are written).
bool HexToBytes(const char* hex, unsigned char* out, size_t count);

}  // namespace Tresora::Security
