#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/File.h"
#include "platform/RuntimeFolder.h"

namespace Tresora::Platform {

NamedMutex::NamedMutex(CString name) : m_name(std::move(name)) {
    std::replace(m_name.begin(), m_name.end(), '/', '_');
}

NamedMutex::~NamedMutex() { Unlock(); }

bool NamedMutex::TryLock() {
    if (m_fd >= 0) return true;
    try {
        m_path = PrivateRuntimePath(m_name + ".lock");
    } catch (const CFileException&) {
        return false;
    }
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void NamedMutex::Unlock() {
    if (m_fd < 0) return;
    // The file stays: removing it would let a second process lock a new file of the same
    // name while a third still holds the old one.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace Tresora::Platform
