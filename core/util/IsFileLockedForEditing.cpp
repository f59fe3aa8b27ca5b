#include "core/util/IsFileLockedForEditing.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

bool IsFileLockedForEditing(const CString& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == EACCES;
    // Any lock held through another open of the file stands in the way of a write lock.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return locked;
}
