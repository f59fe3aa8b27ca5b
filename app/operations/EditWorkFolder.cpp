/*
 * Provides the private folder an edit works in, the shredding that removes it and a lock that
 * marks a running session. Both the folder and the session are marked by flock on an open
 * descriptor, which the kernel drops when the process ends, so a crash leaves files behind but no
 * stale lock. Create takes the folder's lock, IsLocked probes it from outside, and Shred and
 * Release give it up.
 */
#include "app/operations/EditWorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "core/shred/CSecureDelete.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"

namespace Tresora::Operations {
namespace {
using Platform::FileNameOf;

constexpr const char* kPrefix = "T2P";
constexpr size_t kHexDigits = 8;

// flock without waiting on a descriptor; true when taken.
bool TryFlock(int fd) {
    // A signal can interrupt the call, so EINTR is retried. On false, errno still holds the
    // reason, which callers read at once.
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

EditWorkFolder::~EditWorkFolder() { Release(); }

bool EditWorkFolder::Create(CString& error, const CString& parentIn) {
    Release();
    CString parent;
    try {
        parent = parentIn.empty() ? Tresora::Platform::PrivateRuntimeFolder() : parentIn;
    } catch (const CFileException& e) {
        error = e.what();
        return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        CString path = parent + "/" + kPrefix + Tresora::Platform::RandomHex(kHexDigits, true);
        // mkdir fails if the name exists, so a folder that is already there is never adopted. Only
        // that case draws another name; other errors end the attempt.
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            error = CFileException(CFileException::CauseFromErrno(errno), errno, path).what();
            return false;
        }
        Platform::UniqueFd fd(
            ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd || !TryFlock(fd.Get())) {
            // errno is saved first because closing the descriptor and rmdir may overwrite it.
            int err = errno;
            fd.Reset();
            ::rmdir(path.c_str());
            error = CFileException(CFileException::CauseFromErrno(err), err, path).what();
            return false;
        }
        m_path = path;
        m_fd = std::move(fd);
        return true;
    }
    error = "No unused name for a work folder in " + parent;
    return false;
}

// The lock is held until the tree has been dealt with. Release then forgets the path even if
// something remained, so the result is the caller's one sign of that.
bool EditWorkFolder::Shred() {
    if (m_path.empty()) return true;
    bool gone = ShredFolderTree(m_path);
    Release();
    return gone;
}

void EditWorkFolder::Release() {
    m_fd.Reset();
    m_path.clear();
}

bool EditWorkFolder::IsLocked(const CString& path) {
    // Closing the probe's descriptor also lets go of a lock the probe took.
    const Platform::UniqueFd fd(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // flock conflicts between separate opens even within one process, so a folder held by this
    // program also reads as locked. One that cannot be opened reads as not locked.
    return fd && !TryFlock(fd.Get()) && errno == EWOULDBLOCK;
}

bool EditWorkFolder::IsWorkFolderName(const CString& path) {
    CString leaf = FileNameOf(path);
    // The name must be the prefix and eight hex digits, 11 characters in all: "T2P0A1B2C3D"
    // passes, "T2P0A1B2C3G" does not. Either letter case is accepted.
    if (leaf.size() != 3 + kHexDigits || leaf.compare(0, 3, kPrefix) != 0) return false;
    for (size_t i = 3; i < leaf.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(leaf[i]))) return false;
    return true;
}

bool ShredFolderTree(const CString& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status top = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(top)) return true;
    if (!fs::is_directory(top)) return false;  // a link or a file in place of the folder
    CSecureDelete shredder;
    std::vector<fs::path> folders;
    // The iterator does not follow links to folders; a link is removed as a name only.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st))
            folders.push_back(it->path());
        else if (fs::is_regular_file(st))
            shredder.DeleteFileSecurely(it->path().string());
        else
            fs::remove(it->path(), ec);
        ec.clear();
    }
    // A parent is listed before its children, so going backwards empties the inner folders first:
    // a/b goes before a.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) fs::remove(*f, ec);
    fs::remove(folder, ec);
    // A file that could not be deleted keeps its folders from being removed, so this one test
    // covers failures inside the loop too.
    return !fs::exists(fs::symlink_status(folder, ec));
}

SessionMutex::Result SessionMutex::Acquire(const CString& name, const CString& folderIn) {
    static std::mutex guard;
    static std::map<CString, Platform::UniqueFd> held;  // kept open until the process ends
    std::lock_guard<std::mutex> lock(guard);
    CString folder;
    try {
        folder = folderIn.empty() ? Tresora::Platform::PrivateRuntimeFolder() : folderIn;
    } catch (const CFileException&) {
        return Result::Failed;
    }
    // The lock file stays on disk after the process ends; the lock on it, not its existence, tells
    // whether a session runs.
    CString path = folder + "/" + name + ".lock";
    if (held.count(path)) return Result::AlreadyExists;
    Platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return Result::Failed;
    if (!TryFlock(fd.Get())) return errno == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
    held[path] = std::move(fd);
    return Result::Created;
}

}  // namespace Tresora::Operations
