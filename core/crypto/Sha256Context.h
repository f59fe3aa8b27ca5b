#pragma once
// The SHA-256 digest context (FIPS 180-4) with the exact state rules the sha2 key object's
// strengthening depends on: the buffer position comes from the low 32 bits of the bit counter,
// and finalisation leaves the counter byte-reversed, the chaining words and the buffer as they
// are. From a fresh Init, one or more Updates and Final give the standard digest. The
// buffering and padding are this class's; the compression function is libcrypto's.
#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>

#include "platform/WipedBytes.h"

namespace Tresora::Security {

class Sha256Context {
public:
    static constexpr size_t kDigestSize = 32;
    static constexpr size_t kBlockSize = 64;

    Sha256Context() { Init(); }
    Sha256Context(const Sha256Context&) = default;
    Sha256Context& operator=(const Sha256Context&) = default;

    void Init();
    void Update(const void* data, size_t length);
    // Writes the 32-byte digest; does not re-initialise the context.
    void Final(unsigned char digest[kDigestSize]);
    // Overwrites the whole context (which is also overwritten when it goes).
    void Wipe();

private:
    // Runs the compression function over whole 64-byte blocks.
    void Compress(const unsigned char* blocks, size_t count);

    // libcrypto's context, of which only the chaining words (h) are used: its block function
    // works on them in place.
    Platform::Wiped<SHA256_CTX> m_hash;
    Platform::Wiped<uint64_t> m_bitCount;
    Platform::Wiped<unsigned char[kBlockSize]> m_buffer;
};

}  // namespace Tresora::Security
