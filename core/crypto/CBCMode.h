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

protected:
    bool RunFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                 CFile& destination, const InitVector& iv, bool encrypt);
    void DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv, unsigned char* data,
                           size_t length) override;
};

}  // namespace Tresora::Security
