/*
 * Decrypts a body chunk by chunk on the caller's thread. Blocks do not depend on one another, so
 * nothing is carried between chunks and the vector is ignored. The scope object wipes both buffers
 * on every way out, exceptions included.
 */
#include "core/crypto/ECBMode.h"

#include <algorithm>
#include <cstring>

#include "core/crypto/IBlockCipher.h"

namespace Tresora::Security {

bool ECBMode::EncryptFile(IBlockCipher&, uint64_t, int32_t, CFile&, CFile&, const InitVector&) {
    return false;  // files of format versions 1 and 2 are never written
}

bool ECBMode::DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t /*padCount*/,
                          CFile& source, CFile& destination, const InitVector& /*iv*/) {
    Reset();
    FileCallScope scope(*this, false);
    const size_t blockSize = size_t(cipher.GetBlockSize());
    const size_t bytes = CallBytes(length, 0, blockSize);
    unsigned char* in = Reserve(m_inChunk, bytes);
    unsigned char* out = Reserve(m_outChunk, bytes);
    uint64_t offset = 0;
    while (offset < length) {
        if (offset > 0) ThrowIfStopped();
        size_t wanted = size_t(std::min(uint64_t(m_chunkSize), length - offset));
        size_t n = ReadChunk(source, wanted);
        if (n == 0) break;
        // Only a source or body ending inside a block makes these differ: 20 bytes with 16-byte
        // blocks become 32, the last 12 zero, and 20 are written.
        size_t whole = RoundUpToBlock(n, blockSize);
        std::memset(in + n, 0, whole - n);
        // Marked before decrypting, so the wipe covers the plaintext.
        m_inChunk.MarkUsed(whole);
        m_outChunk.MarkUsed(whole);
        cipher.Decrypt(in, out, uint32_t(whole));
        destination.Write(out, n);
        offset += n;
    }
    // A source that ends before the length is a failure, not a shorter success.
    return offset >= length;
}

CString ECBMode::EncryptString(const CString&, IBlockCipher&, const InitVector&) {
    return CString();
}

void ECBMode::DecryptNameBlocks(IBlockCipher& cipher, const InitVector&, unsigned char* data,
                                size_t length) {
    cipher.Decrypt(data, data, uint32_t(length));
}

}  // namespace Tresora::Security
