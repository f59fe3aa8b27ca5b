/*
 * Turns a name into a lock file in the private runtime folder and holds an exclusive flock on it.
 * TryLock builds the path, opens the file, checks it, locks it and only then moves the descriptor
 * into m_fd, so a filled m_fd means the mutex is held. A failed step returns with m_fd still
 * empty.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/File.h"
#include "platform/RuntimeFolder.h"

namespace Tresora::Platform {

NamedMutex::NamedMutex(CString name) : m_name(std::move(name)) {
    // The names "a/b" and "a_b" therefore share one lock file.
    std::replace(m_name.begin(), m_name.end(), '/', '_');
}

NamedMutex::~NamedMutex() { Unlock(); }

bool NamedMutex::TryLock() {
    if (m_fd) return true;
    m_problem.clear();
    try {
        m_path = PrivateRuntimePath(m_name + ".lock");
    } catch (const CFileException& e) {
        m_problem = PrivateFolderProblem(e.m_strFileName);
        if (m_problem.empty()) m_problem = e.what();
        return false;
    }
    UniqueFd fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        m_problem = "The lock file " + m_path + " could not be opened (" + std::strerror(errno) +
                    "). Remove it; it is made again at the next start.";
        return false;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        m_problem = "The lock file " + m_path +
                    " is not a file of yours. Remove it; it is made again at the next start.";
        return false;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another holder has the lock: m_problem stays empty, which is how
        // callers tell that case from a failure.
        if (errno != EWOULDBLOCK)
            m_problem = "The lock file " + m_path + " could not be locked (" +
                        std::strerror(errno) + ").";
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

void NamedMutex::Unlock() {
    if (!m_fd) return;
    // The file stays: removing it would let a second process lock a new file of the same
    // name while a third still holds the old one.
    ::flock(m_fd.Get(), LOCK_UN);
    m_fd.Reset();
}

}  // namespace Tresora::Platform
