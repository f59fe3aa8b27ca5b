#include "platform/Secret.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

namespace Tresora::Platform {

Secret::Secret(std::string_view text) {
    m_text.reserve(text.size());
    m_text.assign(text);
}

Secret::Secret(CString&& text) noexcept : m_text(std::move(text)) {
    // A long text hands its buffer over; a short one was copied out of text's own inner buffer,
    // which still holds the bytes.
    SecureWipe(text);
}

Secret::~Secret() { SecureWipe(m_text); }

Secret::Secret(Secret&& other) noexcept : m_text(std::move(other.m_text)) { SecureWipe(other.m_text); }

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // The old buffer is freed by the move below: wipe it first.
        SecureWipe(m_text);
        m_text = std::move(other.m_text);
        SecureWipe(other.m_text);
    }
    return *this;
}

void Secret::Clear() noexcept { SecureWipe(m_text); }

void Secret::Assign(std::string_view text) {
    Clear();
    Append(text);
}

void Secret::Append(std::string_view text) {
    const size_t needed = m_text.size() + text.size();
    if (needed > m_text.capacity()) {
        // Growing in place would free the old buffer unwiped: move to a larger one by hand.
        CString bigger;
        bigger.reserve(std::max(needed, m_text.capacity() * 2));
        bigger.assign(m_text);
        SecureWipe(m_text);
        m_text = std::move(bigger);
    }
    m_text.append(text);
}

void Secret::PopBack() noexcept {
    if (m_text.empty()) return;
    m_text.back() = '\0';
    m_text.pop_back();
}

bool Secret::Equals(std::string_view other) const noexcept {
    if (other.size() != m_text.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < other.size(); ++i) diff |= static_cast<unsigned char>(m_text[i] ^ other[i]);
    return diff == 0;
}

void ForbidCoreDumps() noexcept {
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool ReadSecretLine(int fd, Secret& out) {
    bool any = false;
    for (;;) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        out.Append(c);
        c = 0;
    }
    return any;
}

}  // namespace Tresora::Platform
