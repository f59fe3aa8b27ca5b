#include "core/engine/EngineFileOps.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UniqueFd.h"

namespace Tresora::Security::EngineFileOps {

namespace {

bool OpenRegular(const CString& path, int access, bool lock, CFile& file, CFileException* error,
                 struct stat* opened) {
    auto fail = [&](CFileException::Cause cause, int err) {
        if (error) *error = CFileException(cause, err, path);
        return false;
    };
    Platform::UniqueFd fd(::open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        int err = errno;
        return fail(CFileException::CauseFromErrno(err), err);
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(CFileException::badPath, EINVAL);
    // O_NONBLOCK only kept a FIFO swapped in for the file from blocking the open; none of the
    // other status flags was asked for, so clearing them all clears just that one.
    ::fcntl(fd.Get(), F_SETFL, 0);
    const int held = fd.Get();
    file.Attach(fd.Release(), path);
    if (lock && !Platform::TryLockWhole(held, false)) {
        file.Abort();
        return fail(CFileException::sharingViolation, EAGAIN);
    }
    if (opened) *opened = st;
    return true;
}

}  // namespace

bool OpenForReading(const CString& path, CFile& file, CFileException* error) {
    return OpenRegular(path, O_RDONLY, false, file, error, nullptr);
}

bool OpenLockedForUpdate(const CString& path, CFile& file, CFileException* error,
                         struct stat* opened) {
    return OpenRegular(path, O_RDWR, true, file, error, opened);
}

mode_t DefaultFileMode() {
    // umask() would change the mask for every thread for a moment; the kernel reports it.
    mode_t mask = 022;
    if (FILE* f = fopen("/proc/self/status", "re")) {
        char line[256];
        while (fgets(line, sizeof line, f)) {
            unsigned m;
            if (sscanf(line, "Umask: %o", &m) == 1) {
                mask = mode_t(m);
                break;
            }
        }
        fclose(f);
    }
    return 0666 & ~mask;
}

bool SyncFolder(const CString& folder) {
    const Platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.Get()) == 0 || errno == EINVAL);
}

}  // namespace Tresora::Security::EngineFileOps
