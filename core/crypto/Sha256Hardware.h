#pragma once
// SHA-256 compression with the processor's SHA extensions; call only when
// CpuFeatures::Get().sha holds.
#include <cstddef>
#include <cstdint>

namespace Tresora::Security {

// The 64 round constants of FIPS 180-4, 16-byte aligned.
extern const uint32_t kSha256RoundConstants[64];

void Sha256CompressHardware(uint32_t state[8], const unsigned char* blocks, size_t count);

}  // namespace Tresora::Security
