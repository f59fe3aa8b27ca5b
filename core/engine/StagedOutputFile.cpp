#include "core/engine/StagedOutputFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/AtomicFile.h"
#include "core/engine/EngineFileOps.h"
#include "core/engine/VerifiedFolder.h"
#include "platform/Random.h"
#include "platform/PathParts.h"
#include "platform/UniqueFd.h"

namespace Tresora::Security {

namespace {

std::atomic<bool> g_useUnnamed{true};

bool UnnamedFilesUsable() {
    // An unnamed file gets its name through /proc/self/fd.
    return g_useUnnamed.load() && VerifiedFolder::Usable();
}

CString ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

const size_t kStagedHexChars = 16;
const size_t kStagedHintBytes = 32;

// Overwrites the whole file with zeros and syncs it; errors end the attempt.
void WipeContents(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return;
    std::vector<char> zeros(1 << 20, 0);
    off_t done = 0;
    while (done < st.st_size) {
        size_t n = size_t(std::min<off_t>(st.st_size - done, off_t(zeros.size())));
        ssize_t w = ::pwrite(fd, zeros.data(), n, done);
        if (w <= 0) break;
        done += w;
    }
    ::fdatasync(fd);
}

}  // namespace

void StagedOutputFile::UseUnnamedFiles(bool use) { g_useUnnamed = use; }

StagedOutputFile::~StagedOutputFile() { Discard(false); }

void StagedOutputFile::Create(const CString& folder, const CString& nameHint,
                              const CString& suffix) {
    Discard(false);
    m_folder = folder.empty() ? CString(".") : folder;
    m_tempPath.clear();
    m_synced = false;
    m_unnamed = false;
    if (UnnamedFilesUsable()) {
        int fd = ::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_file.Attach(fd, m_folder);
            m_file.SetWriteBehind(true);
            m_unnamed = true;
            m_done = false;
            return;
        }
        int err = errno;
        // EOPNOTSUPP: the file system has no unnamed files; EISDIR/EINVAL: nor the kernel.
        if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
            throw CFileException(CFileException::CauseFromErrno(err), err, m_folder);
    }
    CString hint = nameHint.substr(0, kStagedHintBytes);
    m_file = Platform::CreateUniqueFile(m_folder, "." + hint + ".", kStagedHexChars, suffix,
                                        m_tempPath, 0600);
    // Held while it lives, so that a later run can tell it from one a killed run left.
    ::flock(m_file.GetHandle(), LOCK_EX | LOCK_NB);
    m_file.SetWriteBehind(true);
    m_done = false;
}

int StagedOutputFile::Link(const CString& finalPath) {
    if (m_unnamed) {
        if (::linkat(AT_FDCWD, ProcPath(m_file.GetHandle()).c_str(), AT_FDCWD, finalPath.c_str(),
                     AT_SYMLINK_FOLLOW) == 0)
            return 0;
        int err = errno;
        if (err != ENOENT || ::access(ProcPath(m_file.GetHandle()).c_str(), F_OK) == 0) return err;
        if (::linkat(m_file.GetHandle(), "", AT_FDCWD, finalPath.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        return errno;
    }
    if (::renameat2(AT_FDCWD, m_tempPath.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) ==
        0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    // No exclusive rename here: a hard link refuses an existing name as well.
    if (::link(m_tempPath.c_str(), finalPath.c_str()) != 0) return errno;
    ::unlink(m_tempPath.c_str());
    return 0;
}

int StagedOutputFile::Replace(const CString& finalPath, const Platform::NameCheck& check) {
    // Over whatever the name holds, or only over a file the check accepts.
    auto over = [&](const CString& from) {
        if (check) return Platform::ReplaceIfAccepted(from, finalPath, check);
        return ::rename(from.c_str(), finalPath.c_str()) == 0 ? 0 : errno;
    };
    if (!m_unnamed) return over(m_tempPath);
    // An unnamed file first takes a fresh name of its own, then goes over the old file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString name = m_folder + "/." + Platform::RandomHex(kStagedHexChars) + ".tmp";
        int err = 0;
        if (::linkat(AT_FDCWD, ProcPath(m_file.GetHandle()).c_str(), AT_FDCWD, name.c_str(),
                     AT_SYMLINK_FOLLOW) != 0)
            err = errno;
        if (err == EEXIST) continue;
        if (err) return err;
        err = over(name);
        if (err == 0) return 0;
        // The fresh name goes again while it still holds this file.
        struct stat mine, there;
        if (::fstat(m_file.GetHandle(), &mine) == 0 && ::lstat(name.c_str(), &there) == 0 &&
            mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            ::unlink(name.c_str());
        return err;
    }
    return EEXIST;
}

int StagedOutputFile::Commit(const CString& finalPath, bool replace, const Platform::NameCheck& check) {
    if (m_done || !m_file.IsOpen()) return EBADF;
    if (!m_synced) {
        if (::fsync(m_file.GetHandle()) != 0) return errno;
        m_synced = true;
    }
    int err = replace ? Replace(finalPath, check) : Link(finalPath);
    if (err) return err;
    m_done = true;
    m_tempPath.clear();
    m_file.Abort();
    if (!EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(finalPath))) {
        err = errno ? errno : EIO;
        // The new name is not known to be on the disk: take it back unless it replaced a file.
        if (!replace) ::unlink(finalPath.c_str());
        return err;
    }
    return 0;
}

int StagedOutputFile::Place(const CString& finalPath, bool replace, const Platform::NameCheck& check) {
    if (m_done || !m_file.IsOpen()) return EBADF;
    int err = replace ? Replace(finalPath, check) : Link(finalPath);
    if (err) return err;
    m_done = true;
    m_tempPath.clear();
    m_file.Abort();
    return 0;
}

std::unique_ptr<StagedOutputFile> StagedOutputFile::TakeOver() {
    auto other = std::make_unique<StagedOutputFile>();
    other->m_folder = m_folder;
    other->m_tempPath = std::move(m_tempPath);
    other->m_file = std::move(m_file);
    other->m_unnamed = m_unnamed;
    other->m_synced = m_synced;
    other->m_done = m_done;
    m_tempPath.clear();
    m_done = true;
    return other;
}

void StagedOutputFile::Discard(bool wipe) noexcept {
    if (m_done) return;
    m_done = true;
    int fd = m_file.GetHandle();
    if (wipe && fd >= 0) WipeContents(fd);
    m_file.Abort();
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

bool StagedOutputFile::IsStagedName(const CString& name) {
    const bool plain = name.size() > 4 && name.compare(name.size() - 4, 4, ".cdf") == 0;
    const bool cipher = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    if ((!plain && !cipher) || name[0] != '.') return false;
    const size_t stem = name.size() - 4;  // before the suffix
    if (stem < kStagedHexChars + 1) return false;
    const size_t hexStart = stem - kStagedHexChars;
    for (size_t i = hexStart; i < stem; ++i) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    // "." + digits + ".tmp": the fresh name an unnamed file takes before it replaces a file.
    if (hexStart == 1) return cipher;
    return name[hexStart - 1] == '.' && hexStart - 2 <= kStagedHintBytes;
}

bool StagedOutputFile::RemoveLeftover(const CString& path) {
    const Tresora::Platform::UniqueFd fd(
        ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == ENOENT;
    struct stat st;
    bool gone = false;
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
        const CString name = Tresora::Platform::FileNameOf(path);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cdf") == 0) WipeContents(fd.Get());
        // Only while the name still holds the file that was locked.
        struct stat now;
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            gone = ::unlink(path.c_str()) == 0;
        if (gone) EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(path));
    }
    return gone;
}

}  // namespace Tresora::Security
