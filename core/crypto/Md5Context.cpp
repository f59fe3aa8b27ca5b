#include "core/crypto/Md5Context.h"

namespace Tresora::Security {

void Md5Context::Init() { MD5_Init(&m_context.Get()); }

void Md5Context::Update(const void* data, size_t length) { MD5_Update(&m_context.Get(), data, length); }

void Md5Context::Final(unsigned char digest[kDigestSize]) {
    MD5_Final(digest, &m_context.Get());
    // The whole context is cleared, chaining words included: an update after this starts
    // from all-zero chaining words with an empty count and buffer.
    m_context.Wipe();
}

}  // namespace Tresora::Security
