/*
 * Implements CFile over a POSIX descriptor, with errors thrown as CFileException carrying errno
 * and the path, plus locking and syncing helpers. Open translates the flags, takes the share lock
 * and only then truncates; Read and Write go on after short counts and interruptions. Close
 * reports a failure, while Abort, which the destructor also uses, drops the descriptor silently. A
 * caller that must know its data was stored therefore calls Flush and Close itself.
 */
#include "platform/File.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Concurrently.h"
#include "platform/PathParts.h"

CFile::CFile(const CString& path, unsigned flags, unsigned mode) {
    CFileException e(CFileException::none, 0, path);
    if (!Open(path, flags, &e, mode)) throw e;
}

CFile::~CFile() { Abort(); }

CFile::CFile(CFile&& o) noexcept
    : m_fd(std::move(o.m_fd)), m_path(std::move(o.m_path)), m_writeBehind(o.m_writeBehind) {}

CFile& CFile::operator=(CFile&& o) noexcept {
    if (this != &o) {
        m_fd = std::move(o.m_fd);
        m_path = std::move(o.m_path);
        m_writeBehind = o.m_writeBehind;
    }
    return *this;
}

bool CFile::ApplyShareLock(unsigned flags, int& err) {
    if (!(flags & (shareDenyWrite | shareExclusive))) return true;
    if (Tresora::Platform::TryLockWhole(m_fd.Get(), (flags & shareExclusive) != 0)) return true;
    // EINVAL is passed on, so a lock request the system rejects as invalid can be told from a
    // refused lock; other errors become EAGAIN.
    err = errno == EINVAL ? EINVAL : EAGAIN;
    return false;
}

bool CFile::Open(const CString& path, unsigned flags, CFileException* error, unsigned mode) {
    // Whatever was open is closed first, even if the new open then fails.
    Abort();
    int oflags = O_CLOEXEC;
    if (flags & modeReadWrite) oflags |= O_RDWR;
    else if (flags & modeWrite) oflags |= O_WRONLY;
    else oflags |= O_RDONLY;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        // An exclusive create yields a new, empty file, so it needs no truncation.
        if (flags & createExclusive) oflags |= O_EXCL;
        else if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    if (flags & noFollow) oflags |= O_NOFOLLOW;
    if (flags & dataSync) oflags |= O_DSYNC;

    // A truncating open must not destroy the contents before the lock is known to be ours.
    bool truncateLater = (oflags & O_TRUNC) && (flags & (shareDenyWrite | shareExclusive));
    if (truncateLater) oflags &= ~O_TRUNC;

    int fd = ::open(path.c_str(), oflags, mode);
    if (fd < 0) {
        int err = errno;
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return false;
    }
    m_fd.Reset(fd);
    m_path = path;
    int err = 0;
    if (!ApplyShareLock(flags, err)) {
        Abort();
        if (error) *error = CFileException(CFileException::sharingViolation, err, path);
        return false;
    }
    if (truncateLater && ::ftruncate(m_fd.Get(), 0) != 0) {
        err = errno;
        Abort();
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return false;
    }
    return true;
}

void CFile::Attach(int fd, const CString& path) {
    Abort();
    m_fd.Reset(fd);
    m_path = path;
}

// The caller owns the descriptor from here and must close it.
int CFile::Detach() { return m_fd.Release(); }

void CFile::ThrowErrno(int err) const {
    throw CFileException(CFileException::CauseFromErrno(err), err, m_path);
}

// Returns less than count only at the end of the file; ReadExact turns that into an exception.
size_t CFile::Read(void* buf, size_t count) {
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < count) {
        ssize_t n = ::read(m_fd.Get(), p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

void CFile::ReadExact(void* buf, size_t count) {
    if (Read(buf, count) != count) throw CFileException(CFileException::endOfFile, 0, m_path);
}

void CFile::Write(const void* buf, size_t count) {
    // start stays -1 unless write-behind is on and the block is large enough, and also when the
    // descriptor cannot seek; write-back is then not requested below.
    const off_t start =
        m_writeBehind && count >= kWriteBehindBytes ? ::lseek(m_fd.Get(), 0, SEEK_CUR) : -1;
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    const size_t piece = m_writeBehind ? kStreamPiece : count;
    while (done < count) {
        ssize_t n = ::write(m_fd.Get(), p + done, std::min(count - done, piece));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        // write gave no error but took nothing, so errno says nothing useful; ENOSPC is reported
        // and the loop cannot spin.
        if (n == 0) ThrowErrno(ENOSPC);
        done += size_t(n);
    }
    if (start >= 0) Tresora::Platform::StartWriteBack(m_fd.Get(), start, count);
}

int64_t CFile::Seek(int64_t offset, SeekPosition from) {
    off_t r = ::lseek(m_fd.Get(), offset, from);
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_path);
    return r;
}

int64_t CFile::GetPosition() const {
    off_t r = ::lseek(m_fd.Get(), 0, SEEK_CUR);
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_path);
    return r;
}

int64_t CFile::GetLength() const {
    struct stat st;
    if (::fstat(m_fd.Get(), &st) != 0) ThrowErrno(errno);
    return st.st_size;
}

void CFile::SetLength(int64_t length) {
    if (::ftruncate(m_fd.Get(), length) != 0) ThrowErrno(errno);
}

void CFile::Flush() {
    if (::fsync(m_fd.Get()) != 0) ThrowErrno(errno);
}

void CFile::Close() {
    m_writeBehind = false;
    // Delayed write errors can surface at close, so they are thrown here.
    if (!m_fd.Close()) ThrowErrno(errno);
}

void CFile::Abort() noexcept {
    m_fd.Reset();
    m_writeBehind = false;
}

namespace Tresora::Platform {

bool TryLockWhole(int fd, bool exclusive) {
    struct flock fl;
    // Open file description locks require l_pid to be 0, which this ensures. Such a lock belongs
    // to the open file, so descriptors made by dup share it.
    memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // A length of 0 reaches to the end of the file however far it grows.
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    // A read lock needs a readable descriptor and a write lock a writable one; fall back
    // to the kind the descriptor allows so that the share mode still holds for others.
    if (errno == EBADF) {
        // A read-only descriptor asked for an exclusive lock thus gets a read lock, and a
        // write-only one asked for a shared lock gets a write lock.
        fl.l_type = exclusive ? F_RDLCK : F_WRLCK;
        return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    }
    return false;
}

UniqueFd HoldLockFile(const CString& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Waits until the lock is free. An error other than an interruption empties fd, which ends the
    // loop; the caller gets an empty descriptor. Otherwise the lock lasts as long as the returned
    // descriptor stays open.
    while (fd && ::flock(fd.Get(), LOCK_EX) != 0)
        if (errno != EINTR) fd.Reset();
    return fd;
}

// Only starts the writing and ignores the result, so it does not replace Flush as a guarantee that
// data is on disk.
void StartWriteBack(int fd, int64_t offset, size_t count) noexcept {
    ::sync_file_range(fd, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
}

// A new or renamed entry is stored in the folder itself, so syncing the file alone need not make
// its name survive a crash.
bool SyncFolder(const CString& folder) {
    const UniqueFd fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.Get()) == 0;
}

bool SyncParentFolder(const CString& path) {
    return SyncFolder(FolderOf(path));
}

}  // namespace Tresora::Platform

void Tresora::Platform::CloseConcurrently(std::vector<int>& fds) noexcept {
    // Enough closes in flight to keep the disk's queue busy; a few files need no threads.
    constexpr size_t kMaxThreads = 32;
    constexpr size_t kPerThread = 4;
    // Up to 7 files are closed on the calling thread alone; 8 give one helper, and 128 or more
    // reach the limit of 32 threads. Results of close are ignored.
    RunConcurrently(fds.size(), std::min(kMaxThreads, fds.size() / kPerThread),
                    [&fds](size_t i) { ::close(fds[i]); });
    // The numbers may be reused by the system once closed, so none may stay in the list.
    fds.clear();
}
