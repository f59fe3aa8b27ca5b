#include "core/engine/VerifiedFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace Tresora::Security {

VerifiedFolder::~VerifiedFolder() { Close(); }

void VerifiedFolder::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool VerifiedFolder::Open(const CString& root, const CString& relative) {
    Close();
    int fd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == CString::npos) end = relative.size();
        CString part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        ::close(fd);
        if (next < 0) {
            errno = err;
            return false;
        }
        // ".." could climb out of the root; a scan never yields it.
        if (part == "..") {
            ::close(next);
            errno = EINVAL;
            return false;
        }
        fd = next;
    }
    m_fd = fd;
    return true;
}

CString VerifiedFolder::Prefix() const { return "/proc/self/fd/" + std::to_string(m_fd) + "/./"; }

CString VerifiedFolder::Entry(const CString& name) const { return Prefix() + name; }

bool VerifiedFolder::Usable() {
    // Asked for every file of a run; whether /proc is there does not change meanwhile.
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace Tresora::Security
