#include "app/library/LibraryFileIo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/File.h"
#include "platform/UniqueFd.h"

namespace {

// Opens a regular file to read: 0 with held and its size, or errno.
int OpenRegularFile(const CString& path, size_t maxBytes, Tresora::Platform::UniqueFd& held,
                    uint64_t& size) {
    // Without O_NONBLOCK, opening a FIFO put in the file's place waits for a writer forever;
    // anything but a regular file is refused below, before a read.
    held.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!held) return errno;
    struct stat st {};
    if (::fstat(held.Get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    size = static_cast<uint64_t>(st.st_size);
    return size > maxBytes ? EFBIG : 0;
}

}  // namespace

int ReadWholeFile(const CString& path, size_t maxBytes, CString& out) {
    out.clear();
    Tresora::Platform::UniqueFd held;
    uint64_t size = 0;
    if (const int err = OpenRegularFile(path, maxBytes, held, size)) return err;
    const int fd = held.Get();
    out.resize(static_cast<size_t>(size));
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

int FilePieces::Open(const CString& path, size_t maxBytes) {
    m_maxBytes = maxBytes;
    m_read = 0;
    m_taken = m_filled = 0;
    m_ended = false;
    m_error = OpenRegularFile(path, maxBytes, m_fd, m_openedSize);
    return m_error;
}

bool FilePieces::More() {
    // A piece that stays in the processor's cache between its read and its parse.
    constexpr size_t kPieceBytes = 256 * 1024;
    if (m_ended || m_error != 0 || !m_fd) return false;
    if (m_taken > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_taken, Size());
        m_filled -= m_taken;
        m_taken = 0;
    }
    // A unit longer than the room in hand: the room grows with it.
    if (m_buffer.size() - m_filled < kPieceBytes / 2)
        m_buffer.resize(std::max(kPieceBytes, m_buffer.size() * 2));
    for (;;) {
        const ssize_t n =
            ::read(m_fd.Get(), m_buffer.data() + m_filled, m_buffer.size() - m_filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_error = errno;
            return false;
        }
        if (n == 0) {
            m_ended = true;
            return false;
        }
        m_read += static_cast<uint64_t>(n);
        // The file may have grown since it was opened; the bound still holds.
        if (m_read > m_maxBytes) {
            m_error = EFBIG;
            return false;
        }
        m_filled += static_cast<size_t>(n);
        return true;
    }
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
