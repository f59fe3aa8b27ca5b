#pragma once
// HMAC-SHA-256 (RFC 2104) and a constant-time comparison, both from libcrypto.
#include <cstddef>

namespace Tresora::Security {

inline constexpr size_t HmacSha256Size = 32;

// Throws std::runtime_error when libcrypto fails.
void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                unsigned char mac[HmacSha256Size]);

// Compares n bytes in a time that does not depend on where they differ.
bool EqualConstantTime(const void* a, const void* b, size_t n);

}  // namespace Tresora::Security
