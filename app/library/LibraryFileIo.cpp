#include "app/library/LibraryFileIo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <ctime>
#include <string>

#include "platform/File.h"
#include "platform/UniqueFd.h"

int ReadWholeFile(const CString& path, size_t maxBytes, CString& out) {
    out.clear();
    // Without O_NONBLOCK, opening a FIFO put in the file's place waits for a writer forever;
    // anything but a regular file is refused below, before a read.
    const Tresora::Platform::UniqueFd held(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!held) return errno;
    const int fd = held.Get();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return EFBIG;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            // The file may have grown since fstat; read what is there, up to the bound.
            if (out.size() >= maxBytes) {
                char probe;
                const ssize_t n = ::read(fd, &probe, 1);
                if (n > 0) return EFBIG;
                return n < 0 ? errno : 0;
            }
            out.resize(std::min(maxBytes, out.size() + 65536));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return errno;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return 0;
}

CString FormatLocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    struct tm tmv {};
    ::localtime_r(&now, &tmv);
    // Only numeric conversions are used, so the locale cannot change the text.
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, format, &tmv);
    return CString(buf, n);
}

int SetAsideDamagedFile(const CString& path, CString& newPath) {
    const CString base = path + ".damaged-" + FormatLocalTime("%Y%m%d-%H%M%S");
    for (int i = 1; i < 1000; ++i) {
        const CString candidate = i == 1 ? base : base + "-" + std::to_string(i);
        int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(),
                             RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without RENAME_NOREPLACE: link, then drop the old name.
            rc = ::link(path.c_str(), candidate.c_str());
            if (rc == 0) ::unlink(path.c_str());
        }
        if (rc == 0) {
            Tresora::Platform::SyncParentFolder(path);
            newPath = candidate;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}
