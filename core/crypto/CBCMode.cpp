#include "core/crypto/CBCMode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/InitVector.h"

namespace Tresora::Security {

bool CBCMode::EncryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount,
                          CFile& source, CFile& destination, const InitVector& iv) {
    return RunFile(cipher, length, padCount, source, destination, iv, true);
}

bool CBCMode::DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t /*padCount*/,
                          CFile& source, CFile& destination, const InitVector& iv) {
    return RunFile(cipher, length, 0, source, destination, iv, false);
}

bool CBCMode::RunFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                      CFile& destination, const InitVector& iv, bool encrypt) {
    Reset();
    const size_t blockSize = size_t(cipher.GetBlockSize());
    const uint64_t chunk = uint64_t(m_chunkSize);
    std::memcpy(m_previous, iv.GetBytes(), blockSize);
    BeginProgress(length, encrypt ? "Encrypting..." : "Decrypting...");
    FileCallScope scope(*this, true);

    unsigned char* in = m_inChunk.get();
    unsigned char* out = m_outChunk.get();
    for (uint64_t offset = 0;; offset += chunk) {
        // Never more than the length: when decrypting, the trailer follows the body.
        size_t wanted = size_t(std::min(chunk, length - offset));
        size_t n = ReadChunk(source, wanted);
        if (n < wanted) return false;  // the source ended before the length
        if (encrypt && offset + chunk > length && padCount > 0) {
            if (n + size_t(padCount) > size_t(m_chunkSize)) return false;
            std::memset(in + n, padCount, size_t(padCount));
            n += size_t(padCount);
        }
        // A partial last block (a damaged body, or a pad count that does not complete it) is
        // filled with zero bytes; just n bytes are written.
        size_t whole = RoundUpToBlock(n, blockSize);
        std::memset(in + n, 0, whole - n);
        m_inUsed = std::max(m_inUsed, whole);
        m_outUsed = std::max(m_outUsed, whole);
        if (encrypt)
            cipher.EncryptCBC(in, out, whole, m_previous);
        else
            cipher.DecryptCBC(in, out, whole, m_previous);
        destination.Write(out, n);
        StepProgress();
        if (offset + n >= length) return true;
    }
}

CString CBCMode::EncryptString(const CString& text, IBlockCipher& cipher, const InitVector& iv) {
    Reset();
    // The length field has 16 bits.
    if (text.size() > 0xFFFF) return CString();
    const size_t length = text.size();
    const size_t pad = 16 - (length + 2) % 16;
    std::vector<unsigned char> plain(length + 2 + (pad == 16 ? 0 : pad));
    plain[0] = static_cast<unsigned char>(length & 0xFF);
    plain[1] = static_cast<unsigned char>(length >> 8);
    std::memcpy(plain.data() + 2, text.data(), length);
    if (pad != 16) std::memset(plain.data() + 2 + length, int(pad), pad);

    const size_t blockSize = size_t(cipher.GetBlockSize());
    std::memcpy(m_previous, iv.GetBytes(), blockSize);
    cipher.EncryptCBC(plain.data(), plain.data(), plain.size(), m_previous);
    CString hex = BytesToHex(plain.data(), plain.size());
    Platform::SecureWipe(plain.data(), plain.size());
    return hex;
}

void CBCMode::DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv, unsigned char* data,
                                size_t length) {
    std::memcpy(m_previous, iv.GetBytes(), size_t(cipher.GetBlockSize()));
    cipher.DecryptCBC(data, data, length, m_previous);
}

}  // namespace Tresora::Security
