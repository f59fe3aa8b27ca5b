#include "core/crypto/Md5Context.h"

#include "platform/CString.h"

namespace Tresora::Security {

Md5Context::~Md5Context() { Platform::SecureWipe(&m_context, sizeof m_context); }

void Md5Context::Init() { MD5_Init(&m_context); }

void Md5Context::Update(const void* data, size_t length) { MD5_Update(&m_context, data, length); }

void Md5Context::Final(unsigned char digest[kDigestSize]) {
    MD5_Final(digest, &m_context);
    // The whole context is cleared, chaining words included: an update after this starts
    // from all-zero chaining words with an empty count and buffer.
    Platform::SecureWipe(&m_context, sizeof m_context);
}

}  // namespace Tresora::Security
