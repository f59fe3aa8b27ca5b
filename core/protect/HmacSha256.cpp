/*
 * Wraps libcrypto's one-shot HMAC and its constant-time comparison; a failed call or a result of
 * unexpected length becomes an exception, so a caller that gets control back has a full 32-byte
 * MAC.
 */
#include "core/protect/HmacSha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace Tresora::Security {

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                unsigned char mac[HmacSha256Size]) {
    // libcrypto wants a key pointer even for an empty key.
    static const unsigned char kEmpty[1] = {0};
    unsigned int written = 0;
    if (!HMAC(EVP_sha256(), keyLength ? key : kEmpty, int(keyLength), static_cast<const unsigned char*>(data), length,
              mac, &written) ||
        written != HmacSha256Size)
        throw std::runtime_error("HMAC-SHA-256: libcrypto failed");
}

bool EqualConstantTime(const void* a, const void* b, size_t n) {
    // CRYPTO_memcmp tells only equal from unequal, so its result cannot serve for ordering.
    return CRYPTO_memcmp(a, b, n) == 0;
}

}  // namespace Tresora::Security
