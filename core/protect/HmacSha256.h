#pragma once
// HMAC-SHA-256 (RFC 2104) over the suite's own SHA-256.
#include <cstddef>

namespace Tresora::Security {

inline constexpr size_t HmacSha256Size = 32;

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                unsigned char mac[HmacSha256Size]);

// Compares n bytes in a time that does not depend on where they differ.
bool EqualConstantTime(const void* a, const void* b, size_t n);

}  // namespace Tresora::Security
