/*
 * Loops over pread and write until all bytes are moved, retrying when a signal interrupts the
 * call.
 */
#include "platform/FdIo.h"

#include <errno.h>
#include <unistd.h>

namespace Tresora::Platform {

bool ReadFullyAt(int fd, uint64_t pos, void* buffer, size_t n) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(pos));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended early. The buffer may then be partly filled. pread leaves the
        // descriptor's own position alone.
        if (r <= 0) return false;
        p += r;
        pos += uint64_t(r);
        n -= size_t(r);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A zero count is treated as failure too, as retrying it could loop forever.
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace Tresora::Platform
