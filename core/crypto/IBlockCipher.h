#pragma once
// A block cipher of the encrypted-file format: AES (cipher id 1) or Blowfish (cipher id 0).
// Made unkeyed by CipherFactory::CreateCipher, keyed once, used for one file or one text.
#include <cstddef>
#include <cstdint>

namespace Tresora::Security {

class IBlockCipher {
public:
    virtual ~IBlockCipher() = default;
    // Builds the key schedule from the key bytes (borrowed; only the schedule is kept).
    virtual void SetKey(const unsigned char* key, uint32_t length) = 0;
    // Encrypts block by block, each block alone. in and out may be the same buffer. See the
    // cipher for how a length that is not a whole number of blocks is handled.
    virtual void Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) = 0;
    virtual void Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) = 0;
    virtual int32_t GetBlockSize() const = 0;

    // Cipher-block chaining over length bytes (a whole number of blocks; a partial tail is
    // left alone). chain holds the previous ciphertext block (the vector at the start) and
    // is updated to the last ciphertext block. in and out may be the same buffer. The
    // ciphers override these with faster forms; the results are those of one Encrypt or
    // Decrypt per block.
    virtual void EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                            unsigned char* chain);
    virtual void DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                            unsigned char* chain);
};

}  // namespace Tresora::Security
