/*
 * Asks the kernel whether some lock bars a write lock on the whole file, without taking one.
 */
#include "platform/FileLockProbe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/UniqueFd.h"

namespace Tresora::Platform {

bool IsFileLockedForEditing(const CString& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return errno == ENOENT || errno == EACCES;
    // F_OFD_GETLK requires l_pid to be 0, as the empty initializer leaves it.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    return ::fcntl(fd.Get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace Tresora::Platform
