#pragma once
// Each block alone, for reading files of format versions 1 and 2. It never encrypts:
// EncryptFile returns false and EncryptString an empty text.
#include "core/crypto/ICipherMode.h"

namespace Tresora::Security {

class ECBMode : public ICipherMode {
public:
    explicit ECBMode(int32_t blockSize) : ICipherMode(blockSize) {}

    bool EncryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                     CFile& destination, const InitVector& iv) override;
    bool DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                     CFile& destination, const InitVector& iv) override;
    CString EncryptString(const CString& text, IBlockCipher& cipher,
                          const InitVector& iv) override;

protected:
    void DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv, unsigned char* data,
                           size_t length) override;
};

}  // namespace Tresora::Security
