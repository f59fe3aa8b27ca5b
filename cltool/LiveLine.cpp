#include "cltool/LiveLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// The columns of the terminal, or 80 when it does not say.
size_t Columns(int fd) {
    struct winsize ws {};
    return ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

size_t Characters(const CString& text) {
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    return chars;
}

// text cut to at most width characters (UTF-8), its start replaced by "..." when cut.
CString Fit(const CString& text, size_t width) {
    const size_t chars = Characters(text);
    if (chars <= width) return text;
    if (width <= 3) return CString(width, '.');
    size_t drop = chars - (width - 3);
    size_t at = 0;
    while (at < text.size() && drop > 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --drop;
    }
    return "..." + text.substr(at);
}

}  // namespace

LiveLine::LiveLine(FILE* stream) : m_stream(stream), m_enabled(::isatty(fileno(stream)) != 0) {}

void LiveLine::Show(const CString& head, const CString& tail) {
    if (!m_enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // Also after a Clear: lines printed in quick succession do not each bring it back.
    if (now - m_last < kRedrawEvery) return;
    m_last = now;
    // One column is kept free: a line that fills the last one wraps on some terminals.
    const size_t width = Columns(fileno(m_stream)) - 1;
    const size_t headWidth = Characters(head);
    const CString line = headWidth >= width ? Fit(head, width) : head + Fit(tail, width - headWidth);
    fprintf(m_stream, "\r\x1b[K%s", line.c_str());
    fflush(m_stream);
    m_shown = true;
}

void LiveLine::Clear() {
    if (!m_shown) return;
    fputs("\r\x1b[K", m_stream);
    fflush(m_stream);
    m_shown = false;
}
