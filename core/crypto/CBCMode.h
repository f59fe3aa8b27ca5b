#pragma once
// Cipher-block chaining from the file's initialisation vector: C(i) = E(P(i) xor C(i-1)),
// C(-1) = the first block-size bytes of the vector.
#include "core/crypto/ICipherMode.h"

namespace Tresora::Security {

class CBCMode : public ICipherMode {
public:
    explicit CBCMode(int32_t blockSize) : ICipherMode(blockSize) {}

    bool EncryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                     CFile& destination, const InitVector& iv) override;
    bool DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                     CFile& destination, const InitVector& iv) override;
    CString EncryptString(const CString& text, IBlockCipher& cipher,
                          const InitVector& iv) override;
    // EncryptString with the padding that marks a name stored byte for byte (OriginalName):
    // p bytes of value kMarkedPadBase + p, and a whole block when the text fills its last
    // one. Readers skip the padding, so both forms read the same.
    CString EncryptMarkedString(const CString& text, IBlockCipher& cipher, const InitVector& iv);
    static constexpr unsigned char kMarkedPadBase = 0x80;
    // The stored string's blocks deciphered in place, padding included (for OriginalName,
    // which reads the padding).
    void DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv, unsigned char* data,
                           size_t length) override;

protected:
    bool RunFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                 CFile& destination, const InitVector& iv, bool encrypt);
    // RunFile's loop for a body of several chunks, reading and writing on io's threads.
    bool RunChunksOverlapped(ChunkIo& io, IBlockCipher& cipher, uint64_t length,
                             int32_t padCount, bool encrypt);
    // Appends the padding behind the bytes of the last chunk when pad is set, fills a
    // partial last block with zero bytes and runs the cipher over the chunk from in to out
    // (the same buffer or not), marking what both now hold. n becomes the number of bytes
    // to write. False when the pad count does not fit the chunk.
    bool CipherChunk(IBlockCipher& cipher, unsigned char* in, size_t& inUsed, unsigned char* out,
                     size_t& outUsed, size_t& n, bool pad, int32_t padCount, bool encrypt);

private:
    CString EncryptPadded(const CString& text, IBlockCipher& cipher, const InitVector& iv,
                          bool marked);
};

}  // namespace Tresora::Security
