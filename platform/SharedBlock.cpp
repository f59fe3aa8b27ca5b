/*
 * Finds the path of one small file and lends its mapped bytes to a callback under a file lock.
 * WithSharedBlock refuses the empty path that SharedBlockPath returns on failure, so callers can
 * chain the two. Each call opens, locks and maps anew.
 */
#include "platform/SharedBlock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RuntimeFolder.h"
#include "platform/UniqueFd.h"

namespace Tresora::Platform {

CString SharedBlockPath() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return CString();
    CString folder;
    try {
        folder = PrivateRuntimeFolder();
    } catch (...) {
        return CString();
    }
    CString base = runtime;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // The added slash ends the match at a whole folder name: with base /run/user/100, the folder
    // /run/user/1000/x is refused.
    if (folder.rfind(base + "/", 0) != 0) return CString();
    return folder + "/" + kSharedBlockName;
}

namespace {

bool Usable(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    // Two readers can both get here, since the shared lock admits them together; the second sets
    // the same size and changes nothing. The repeated fstat refreshes st for the size test below.
    if (S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == ::geteuid()) {
        if (::ftruncate(fd, off_t(kSharedBlockSize)) != 0 || ::fstat(fd, &st) != 0) return false;
    }
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
           st.st_size == off_t(kSharedBlockSize);
}

}  // namespace

bool WithSharedBlock(const CString& path, bool exclusive,
                     const std::function<void(unsigned char* block)>& use) {
    if (path.empty()) return false;
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) return false;
    int rc;
    do rc = ::flock(fd.Get(), exclusive ? LOCK_EX : LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 || !Usable(fd.Get())) return false;
    void* map = ::mmap(nullptr, kSharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (map == MAP_FAILED) return false;
    use(static_cast<unsigned char*>(map));
    ::munmap(map, kSharedBlockSize);
    return true;  // the lock goes with the descriptor
}

}  // namespace Tresora::Platform
