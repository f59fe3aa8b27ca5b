#pragma once
// AES-256 with the processor's AES instructions; call only when CpuFeatures::Get().aes
// holds. Round keys are 15 × 16 bytes in state order (decryption: the equivalent inverse
// cipher's keys, last round first).
#include <cstddef>

namespace Tresora::Security {

void AesEncryptBlocksHardware(const unsigned char* roundKeys, const unsigned char* in,
                              unsigned char* out, size_t blocks);
void AesDecryptBlocksHardware(const unsigned char* roundKeys, const unsigned char* in,
                              unsigned char* out, size_t blocks);
void AesEncryptCbcHardware(const unsigned char* roundKeys, const unsigned char* in,
                           unsigned char* out, size_t blocks, unsigned char* chain);
void AesDecryptCbcHardware(const unsigned char* roundKeys, const unsigned char* in,
                           unsigned char* out, size_t blocks, unsigned char* chain);

}  // namespace Tresora::Security
