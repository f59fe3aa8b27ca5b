/*
 * Keeps one password blob and its hint in a fixed-size block, reached through Use, which picks the
 * shared block or the object's private one. Write protects the password first, then fills blob,
 * length and hint in a single exclusive pass. Read copies them out in a single non-exclusive pass
 * and opens the blob afterwards, so no encryption or key file work happens while the block is in
 * use.
 */
#include "core/protect/CSharedStruct.h"

#include <cstdint>
#include <cstring>

#include "core/protect/DataProtection.h"

using Tresora::Platform::kSharedBlockSize;

namespace {

int32_t LoadLength(const unsigned char* b) {
    // Joining the bytes by hand gives the same result on any byte order: 00 01 00 00 is 256.
    uint32_t v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                 (uint32_t(b[3]) << 24);
    return int32_t(v);
}

void StoreLength(unsigned char* b, int32_t length) {
    const uint32_t v = uint32_t(length);
    for (int i = 0; i < 4; ++i) b[i] = (unsigned char)(v >> (8 * i));
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
size_t CutAtCharacter(const CString& text, size_t max) {
    if (text.size() <= max) return text.size();
    // A continuation byte at the cut means a character would be split, so n steps back to its lead
    // byte and leaves the whole character out: with a two-byte character at 1022 and 1023, a max
    // of 1023 becomes 1022.
    size_t n = max;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

CSharedStruct::CSharedStruct() : m_path(Tresora::Platform::SharedBlockPath()) {}

CSharedStruct::CSharedStruct(CString path) : m_path(std::move(path)) {}

bool CSharedStruct::Use(bool exclusive, const std::function<void(unsigned char*)>& use) {
    m_shared = Tresora::Platform::WithSharedBlock(m_path, exclusive, use);
    if (!m_shared) use(m_private.Get());
    return m_shared;
}

void CSharedStruct::Clear() {
    Use(true, [](unsigned char* block) { std::memset(block, 0, kSharedBlockSize); });
}

bool CSharedStruct::Read(Tresora::Platform::Secret& password, CString& hint) {
    Tresora::Security::DataBlob blob;
    CString storedHint;
    Use(false, [&](unsigned char* block) {
        const int32_t length = LoadLength(block + kLengthOffset);
        // Other processes write this length, so it is checked before it bounds the copy. On return
        // here blob stays empty, which makes Read fail below.
        if (length < 1 || length > int32_t(kBlobSize)) return;
        blob.assign(block, block + length);
        const char* h = reinterpret_cast<const char*>(block + kHintOffset);
        // The bound ends the hint at 1023 bytes even if the block holds no NUL.
        storedHint.assign(h, strnlen(h, kMaxHintBytes));
    });
    password.Clear();
    hint.clear();
    // An unopened blob leaves the password empty.
    if (blob.empty() || !Tresora::Security::UnprotectData(blob, password)) return false;
    hint = storedHint;
    return true;
}

bool CSharedStruct::Write(const CString& password, const CString& hint) {
    Tresora::Security::DataBlob blob;
    if (!Tresora::Security::ProtectData(password, blob) || blob.empty() ||
        blob.size() > kBlobSize)
        return false;
    const size_t hintBytes = CutAtCharacter(hint, kMaxHintBytes);
    Use(true, [&](unsigned char* block) {
        // Zeroing first removes the tail of a longer earlier blob or hint and supplies the NUL
        // after the new hint.
        std::memset(block, 0, kSharedBlockSize);
        std::memcpy(block, blob.data(), blob.size());
        StoreLength(block + kLengthOffset, int32_t(blob.size()));
        std::memcpy(block + kHintOffset, hint.data(), hintBytes);
    });
    // True also when only the private block was written; LastUsedSharedBlock tells the two apart.
    return true;
}
