#include "platform/StaleTemporaries.h"
#include "platform/UniqueFd.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace Tresora::Platform {

bool HoldTemporary(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    struct stat st;
    // A sweep that took the lock first has removed the name: the file or folder is orphaned.
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

namespace {

// Removes one stale entry of folderFd named name, when it is of the kind, ours and not held.
// True when it is gone or in use; false when it could not be removed.
bool SweepOne(int folderFd, const CString& folder, const CString& name, TemporaryKind kind) {
    const bool wantFolder = kind == TemporaryKind::Folder;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                      (wantFolder ? O_DIRECTORY : 0);
    const UniqueFd held(::openat(folderFd, name.c_str(), flags));
    if (!held) return true;  // gone, a link, or not of the kind: not ours to judge
    const int fd = held.Get();
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
        (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return true;  // in use
    // Still the entry that was locked under that name.
    struct stat now;
    if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return true;
    if (!wantFolder) return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder) / name, ec);
    return !ec;
}

}  // namespace

size_t SweepStaleTemporaries(const CString& folder, TemporaryKind kind,
                             const std::function<bool(const CString& name)>& matches) {
    const UniqueFd folderFd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) return 0;
    std::vector<CString> names;
    if (const UniqueDir d = OpenDirOf(UniqueFd(::dup(folderFd.Get())))) {
        while (const dirent* e = ::readdir(d.get())) {
            const CString name = e->d_name;
            if (name != "." && name != ".." && matches(name)) names.push_back(name);
        }
    }
    size_t failed = 0;
    for (const CString& name : names)
        if (!SweepOne(folderFd.Get(), folder, name, kind)) ++failed;
    return failed;
}

bool IsHexName(const CString& text, size_t count) {
    if (text.size() != count) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

}  // namespace Tresora::Platform
