#pragma once
// The MD5 digest context of RFC 1321, on libcrypto's MD5. Final clears the whole context
// (chaining words, bit count and buffer) to zero, as the RFC's reference code does; the MD5
// key object's strengthening depends on that.
#include <openssl/md5.h>

#include <cstddef>

#include "platform/WipedBytes.h"

namespace Tresora::Security {

class Md5Context {
public:
    static constexpr size_t kDigestSize = 16;

    Md5Context() { Init(); }
    Md5Context(const Md5Context&) = default;
    Md5Context& operator=(const Md5Context&) = default;

    void Init();
    void Update(const void* data, size_t length);
    // Writes the 16-byte digest, then zeroes the context.
    void Final(unsigned char digest[kDigestSize]);

private:
    Platform::Wiped<MD5_CTX> m_context;
};

}  // namespace Tresora::Security
