#include "core/crypto/MD5.h"

#include <cstring>

#include "platform/CString.h"
#include "core/crypto/Md5Context.h"

namespace Tresora::Security {

MD5::MD5(const char* text) {
    Md5Context context;
    context.Update(text, text ? std::strlen(text) : 0);
    context.Final(m_digest);
    m_computed = true;
}

MD5::~MD5() { Platform::SecureWipe(m_digest, sizeof m_digest); }

const unsigned char* MD5::GetKey() const { return m_computed ? m_digest : nullptr; }

void MD5::Strengthen() {
    // Initialised once: the finalisation zeroes the context, so every round after the first
    // starts from all-zero chaining words.
    Md5Context context;
    for (int round = 0; round < 10000; ++round) {
        context.Update(m_digest, kKeySize);
        context.Final(m_digest);
    }
}

}  // namespace Tresora::Security
