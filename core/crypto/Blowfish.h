#pragma once
// Blowfish (run by OpenSSL's libcrypto) with this format's byte order: bytes 0-3 of a block
// are the left half and bytes 4-7 the right half, each read and written little-endian.
#include <cstdint>
#include <memory>

#include "core/crypto/IBlockCipher.h"
#include "platform/WipedBytes.h"

struct bf_key_st;  // libcrypto's BF_KEY

namespace Tresora::Security {

class Blowfish : public IBlockCipher {
public:
    static constexpr int32_t kBlockSize = 8;

    Blowfish();
    ~Blowfish() override;
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    // The standard key schedule over the key bytes taken cyclically (the first 72 count; a
    // length of 0 keys with the initial tables alone).
    void SetKey(const unsigned char* key, uint32_t length) override;
    // Handles ceil(length / 8) blocks; a partial last block is the remaining bytes followed
    // by zero bytes, and a whole block is written, so out must hold length rounded up to 8.
    void Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) override;
    // Handles ceil(length / 8) whole blocks.
    void Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) override;
    int32_t GetBlockSize() const override { return kBlockSize; }

    void EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                    unsigned char* chain) override;
    void DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                    unsigned char* chain) override;

    // The block function on two halves (standard Blowfish word order).
    void EncryptWords(uint32_t& left, uint32_t& right) const;
    void DecryptWords(uint32_t& left, uint32_t& right) const;

private:
    // The key schedule, wiped when it goes.
    std::unique_ptr<Platform::Wiped<bf_key_st>> m_key;
};

}  // namespace Tresora::Security
