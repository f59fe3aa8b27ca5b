/*
 * Default chaining built from one-block Encrypt and Decrypt calls. The work block holds 16 bytes,
 * so a cipher using these forms must not have larger blocks.
 */
#include "core/crypto/IBlockCipher.h"

#include <cstring>

#include "platform/WipedBytes.h"

namespace Tresora::Security {

void IBlockCipher::EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                              unsigned char* chain) {
    const size_t bs = size_t(GetBlockSize());
    Platform::Wiped<unsigned char[16]> block;
    // With 16-byte blocks and length 40, blocks at 0 and 16 run and 8 bytes remain.
    for (size_t i = 0; i + bs <= length; i += bs) {
        for (size_t j = 0; j < bs; ++j) block.Get()[j] = in[i + j] ^ chain[j];
        Encrypt(block.Get(), out + i, uint32_t(bs));
        std::memcpy(chain, out + i, bs);
    }
}

void IBlockCipher::DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                              unsigned char* chain) {
    const size_t bs = size_t(GetBlockSize());
    unsigned char cipherText[16];
    Platform::Wiped<unsigned char[16]> plain;
    for (size_t i = 0; i + bs <= length; i += bs) {
        // Copied first: when in and out are the same buffer, the output overwrites the ciphertext
        // that the next block needs as its chain.
        std::memcpy(cipherText, in + i, bs);
        Decrypt(cipherText, plain.Get(), uint32_t(bs));
        for (size_t j = 0; j < bs; ++j) out[i + j] = plain.Get()[j] ^ chain[j];
        std::memcpy(chain, cipherText, bs);
    }
}

}  // namespace Tresora::Security
