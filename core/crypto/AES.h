#pragma once
// AES with a 256-bit key (FIPS 197): 14 rounds, decryption by the equivalent inverse cipher.
// Uses the processor's AES instructions when it has them (checked at run time), otherwise
// table-driven portable code; both give the same bytes.
#include <cstdint>

#include "core/crypto/IBlockCipher.h"

namespace Tresora::Security {

class AES : public IBlockCipher {
public:
    static constexpr int32_t kBlockSize = 16;
    static constexpr uint32_t kKeySize = 32;
    static constexpr int kRounds = 14;

    AES();
    ~AES() override;
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Always expands 32 key bytes; a shorter key is read as far as it goes and the missing
    // bytes count as zero. Nothing beyond length is read.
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

    // True when the processor has AES instructions.
    static bool HardwareAvailable();
    // Test and benchmark seam: false forces the portable code for objects keyed afterwards;
    // true restores detection. Not thread-safe; set before use.
    static void UseHardware(bool use);

private:
    // Round keys as bytes in state order (15 × 16), for the processor instructions, and as
    // big-endian words for the portable tables.
    alignas(16) unsigned char m_encBytes[16 * (kRounds + 1)];
    alignas(16) unsigned char m_decBytes[16 * (kRounds + 1)];
    uint32_t m_encWords[4 * (kRounds + 1)];
    uint32_t m_decWords[4 * (kRounds + 1)];
    bool m_hardware = false;
};

}  // namespace Tresora::Security
