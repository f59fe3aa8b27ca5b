#pragma once
// SHA-256 key object. It keeps one digest context for its whole life; Strengthen continues in
// that context (see sha2.cpp), so the strengthened key is not an iterated SHA-256.
#include <cstdint>

#include "core/crypto/IKeyBase.h"
#include "core/crypto/Sha256Context.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

class sha2 : public IKeyBase {
public:
    static constexpr int32_t kSha256 = 256;
    static constexpr size_t kKeySize = 64;

    // Hashes exactly length bytes (NUL bytes included) and finalises.
    sha2(const void* data, int32_t length);
    ~sha2() override = default;
    sha2(const sha2&) = delete;
    sha2& operator=(const sha2&) = delete;

    // The 64-byte digest buffer: 32 digest bytes, then 32 zero bytes. Throws
    // std::runtime_error("Unfinished execution!") before any finalisation.
    const unsigned char* GetKey() const override;
    // 10000 rounds of: update with the 32 digest bytes, finalise.
    void Strengthen() override;
    size_t GetKeySize() const override { return kKeySize; }

private:
    int32_t m_hashType = kSha256;
    bool m_finished = false;
    Platform::Wiped<unsigned char[kKeySize]> m_digest;
    Sha256Context m_context;
};

}  // namespace Tresora::Security
