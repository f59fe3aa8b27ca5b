#pragma once
// MD5 key object (RFC 1321). Also the digest behind made-up file names.
#include <cstddef>

#include "core/crypto/IKeyBase.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

class MD5 : public IKeyBase {
public:
    static constexpr size_t kKeySize = 16;

    // Hashes the bytes of a NUL-terminated text (up to, not including, the NUL) and
    // finalises. The text is read only during construction.
    explicit MD5(const char* text);
    ~MD5() override = default;
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    const unsigned char* GetKey() const override;
    // One context initialised once; 10000 rounds of: update with the 16 digest bytes,
    // finalise (which zeroes the context, so later rounds start from zero chaining words).
    void Strengthen() override;
    size_t GetKeySize() const override { return kKeySize; }

private:
    bool m_computed = false;
    Platform::Wiped<unsigned char[kKeySize]> m_digest;
};

}  // namespace Tresora::Security
