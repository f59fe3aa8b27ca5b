#include "core/crypto/MD5.h"

#include <cstring>

#include "core/crypto/Md5Context.h"

namespace Tresora::Security {

MD5::MD5(const char* text) {
    Md5Context context;
    context.Update(text, text ? std::strlen(text) : 0);
    context.Final(m_digest.Get());
    m_computed = true;
}

const unsigned char* MD5::GetKey() const { return m_computed ? m_digest.Get() : nullptr; }

void MD5::Strengthen() {
    // Initialised once: the finalisation zeroes the context, so every round after the first
    // starts from all-zero chaining words.
    Md5Context context;
    for (int round = 0; round < 10000; ++round) {
        context.Update(m_digest.Get(), kKeySize);
        context.Final(m_digest.Get());
    }
}

}  // namespace Tresora::Security
