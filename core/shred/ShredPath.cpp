/*
 * Ties a name to one file by keeping its folder open and remembering the status found by Examine.
 * Later checks go through that folder descriptor and compare against the remembered status, so
 * Examine has to succeed before the other calls mean anything.
 */
#include "core/shred/ShredPath.h"
#include "platform/PathParts.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace Tresora::ShredUtils::Detail {

const char* const kNotRegularFileText =
    "This is not a regular file (a symbolic link, folder, device, pipe or socket); only "
    "regular files are shredded.";

namespace {
// Size and times are left out on purpose: a file that was written to in the meantime still counts
// as the same one.
bool SameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && S_ISREG(b.st_mode) == S_ISREG(a.st_mode);
}
}  // namespace

bool ShredPath::Examine(const CString& path, OpenFolders* shared) {
    const CString folder = Platform::FolderOf(path);
    m_name = Platform::FileNameOf(path);
    if (m_name.empty() || m_name == "." || m_name == "..") {
        m_error = EISDIR;
        return false;
    }
    if (shared) {
        // The key is the folder's text, so two spellings of one folder are opened separately.
        auto found = shared->find(folder);
        if (found != shared->end()) m_dir = found->second;
    }
    if (!m_dir) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_error = errno;
            return false;
        }
        m_dir = std::make_shared<OpenFolder>(fd);
        if (shared) shared->emplace(folder, m_dir);
    }
    // A link is described as itself here, which is why IsRegularFile is false for it.
    if (::fstatat(FolderFd(), m_name.c_str(), &m_status, AT_SYMLINK_NOFOLLOW) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool ShredPath::StillRefersTo(const char* name) const {
    struct stat now;
    return ::fstatat(FolderFd(), name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameIdentity(m_status, now);
}

bool ShredPath::IsSameFile(int fd) const {
    struct stat now;
    return ::fstat(fd, &now) == 0 && SameIdentity(m_status, now);
}

bool ShredPath::SyncFolder() const { return ::fsync(FolderFd()) == 0; }

}  // namespace Tresora::ShredUtils::Detail
