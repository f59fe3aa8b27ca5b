#include "core/crypto/IBlockCipher.h"

#include <cstring>

#include "platform/CString.h"

namespace Tresora::Security {

void IBlockCipher::EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                              unsigned char* chain) {
    const size_t bs = size_t(GetBlockSize());
    unsigned char block[16];
    for (size_t i = 0; i + bs <= length; i += bs) {
        for (size_t j = 0; j < bs; ++j) block[j] = in[i + j] ^ chain[j];
        Encrypt(block, out + i, uint32_t(bs));
        std::memcpy(chain, out + i, bs);
    }
    Platform::SecureWipe(block, sizeof block);
}

void IBlockCipher::DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                              unsigned char* chain) {
    const size_t bs = size_t(GetBlockSize());
    unsigned char cipherText[16], plain[16];
    for (size_t i = 0; i + bs <= length; i += bs) {
        std::memcpy(cipherText, in + i, bs);
        Decrypt(cipherText, plain, uint32_t(bs));
        for (size_t j = 0; j < bs; ++j) out[i + j] = plain[j] ^ chain[j];
        std::memcpy(chain, cipherText, bs);
    }
    Platform::SecureWipe(plain, sizeof plain);
}

}  // namespace Tresora::Security
