#include "core/crypto/sha2.h"

#include <stdexcept>

namespace Tresora::Security {

sha2::sha2(const void* data, int32_t length) {
    m_context.Init();
    m_finished = false;
    if (length > 0) m_context.Update(data, size_t(length));
    m_context.Final(m_digest.Get());
    m_finished = true;
}

const unsigned char* sha2::GetKey() const {
    if (!m_finished) throw std::runtime_error("Unfinished execution!");
    return m_digest.Get();
}

void sha2::Strengthen() {
    // The context is never re-initialised: each round goes on from the previous round's
    // chaining words, byte-reversed counter and buffer contents.
    for (int round = 0; round < 10000; ++round) {
        m_context.Update(m_digest.Get(), Sha256Context::kDigestSize);
        m_context.Final(m_digest.Get());
    }
    m_finished = true;
}

}  // namespace Tresora::Security
