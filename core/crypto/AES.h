#pragma once
// AES with a 256-bit key (FIPS 197), run by OpenSSL's libcrypto: its AES instructions where
// the processor has them, otherwise its constant-time vector code. One object serves one
// thread at a time: a call sets the chaining vector in the object's libcrypto contexts.
#include <cstdint>
#include <memory>

#include <openssl/types.h>

#include "core/crypto/IBlockCipher.h"

namespace Tresora::Security {

class AES : public IBlockCipher {
public:
    static constexpr int32_t kBlockSize = 16;
    static constexpr uint32_t kKeySize = 32;

    AES();
    ~AES() override;
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Always keys with 32 bytes; a shorter key is read as far as it goes and the missing
    // bytes count as zero. Nothing beyond length is read. Throws std::runtime_error when
    // libcrypto cannot set up its contexts.
    void SetKey(const unsigned char* key, uint32_t length) override;
    // A length of 0 to 16 handles exactly one 16-byte block; a larger length
    // ceil(length / 16) blocks. Blocks are read and written whole.
    void Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) override;
    void Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) override;
    int32_t GetBlockSize() const override { return kBlockSize; }

    void EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                    unsigned char* chain) override;
    void DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                    unsigned char* chain) override;

private:
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

    // One keyed context per mode and direction, set up by SetKey; a call only resets the
    // chaining vector of a CBC context, never the key schedule.
    Context m_encryptEcb, m_decryptEcb, m_encryptCbc, m_decryptCbc;
};

}  // namespace Tresora::Security
