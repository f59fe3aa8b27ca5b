#include "core/engine/VerifiedFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace Tresora::Security {

void VerifiedFolder::Close() { m_fd.Reset(); }

bool VerifiedFolder::Open(const CString& root, const CString& relative) {
    Close();
    Platform::UniqueFd fd(::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == CString::npos) end = relative.size();
        CString part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        Platform::UniqueFd next(::openat(fd.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return false;
        // ".." could climb out of the root; a scan never yields it.
        if (part == "..") {
            errno = EINVAL;
            return false;
        }
        fd = std::move(next);
    }
    m_fd = std::move(fd);
    return true;
}

CString VerifiedFolder::Prefix() const { return "/proc/self/fd/" + std::to_string(m_fd.Get()) + "/./"; }

CString VerifiedFolder::Entry(const CString& name) const { return Prefix() + name; }

bool VerifiedFolder::Usable() {
    // Asked for every file of a run; whether /proc is there does not change meanwhile.
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace Tresora::Security
