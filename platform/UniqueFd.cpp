#include "platform/UniqueFd.h"

#include <unistd.h>

#include <cerrno>

namespace Tresora::Platform {

void UniqueFd::Reset(int fd) noexcept {
    if (fd < 0) fd = -1;
    if (fd == m_fd) return;
    const int old = m_fd;
    m_fd = fd;
    if (old >= 0) {
        const int saved = errno;  // a close in a cleanup must not change the reason reported
        ::close(old);
        errno = saved;
    }
}

bool UniqueFd::Close() noexcept {
    if (m_fd < 0) return true;
    const int fd = Release();
    // Linux releases the descriptor even when the close is interrupted: not an error, and
    // never to be closed again.
    return ::close(fd) == 0 || errno == EINTR;
}

void DirClose::operator()(DIR* dir) const noexcept {
    const int saved = errno;
    ::closedir(dir);
    errno = saved;
}

UniqueDir OpenDirOf(UniqueFd fd) noexcept {
    if (!fd) return nullptr;  // errno still tells why the open failed
    DIR* dir = ::fdopendir(fd.Get());
    if (dir) fd.Release();
    return UniqueDir(dir);
}

}  // namespace Tresora::Platform
