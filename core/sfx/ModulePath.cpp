// The running program's own file. On its own so that a program which needs only this (the
// first stage of a self-extracting file) links nothing else of the archive class.
#include <unistd.h>

#include <vector>

#include "core/sfx/SelfExtractor.h"

CString CSelfExtractor::GetModulePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return CString();
        if (size_t(n) < buffer.size()) return CString(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}
