#pragma once
// A mutex between processes of the same user, found by its name: an flock on a lock file in
// the private runtime folder. The lock goes with the holder: when the holding process ends,
// however it ends, the next one can take it.
#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::Platform {

class NamedMutex {
public:
    // Nothing is taken yet. The name becomes the lock file's name; a '/' in it is replaced.
    explicit NamedMutex(CString name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex without waiting: true when this object holds it now (also when it
    // held it already), false when another holder has it or the lock file cannot be made.
    bool TryLock();
    bool IsOwner() const { return bool(m_fd); }
    // After a failed TryLock: what kept the lock file from being made or used, and how to put
    // it right (one or two sentences); empty when another holder has the mutex.
    const CString& Problem() const { return m_problem; }
    void Unlock();

    const CString& LockFilePath() const { return m_path; }

private:
    CString m_name;
    CString m_path;
    CString m_problem;
    UniqueFd m_fd;
};

}  // namespace Tresora::Platform
