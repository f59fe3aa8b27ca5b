/*
 * Holds the parts of Secret that change or compare its text, reads a secret line from a descriptor
 * and turns core dumps off. Changes to the text are arranged so that no old buffer is freed with
 * its contents; ReadSecretLine builds its line through Append and gains the same care.
 */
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

void Secret::Clear() noexcept { m_text.Wipe(); }

void Secret::Assign(std::string_view text) {
    // Wiping comes first, so text must not be a view into this Secret.
    Clear();
    Append(text);
}

void Secret::Append(std::string_view text) {
    const size_t needed = m_text.size() + text.size();
    if (needed > m_text.capacity()) {
        // Growing in place would free the old buffer unwiped: move to a larger one by hand.
        WipedText bigger;
        // Doubling keeps repeated one-byte appends cheap: with a capacity of 30 and 33 bytes
        // needed, 60 are reserved.
        bigger.reserve(std::max(needed, m_text.capacity() * 2));
        bigger.assign(m_text);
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
    // Unequal lengths return at once, so the time taken can tell the length.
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
        // An error ends the line just as end of input does; what was read before it stays in out.
        if (n <= 0) break;
        any = true;
        // An empty line still returns true with nothing appended, which sets it apart from end of
        // input. What out held before the call is not cleared.
        if (c == '\n') break;
        if (c == '\r') continue;
        out.Append(c);
        c = 0;
    }
    return any;
}

}  // namespace Tresora::Platform
