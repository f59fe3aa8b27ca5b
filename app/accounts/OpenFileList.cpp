/*
 * Keeps records of opened files and drops those that the lock probe reports as released; the probe
 * can be replaced through the constructor.
 */
#include "app/accounts/OpenFileList.h"

#include <algorithm>
#include <cstdio>

#include "platform/FileLockProbe.h"

namespace Tresora::Accounts {

OpenFileList::OpenFileList(LockProbe probe)
    : m_probe(probe ? std::move(probe) : LockProbe(&Platform::IsFileLockedForEditing)) {}

bool OpenFileList::RemoveClosed() {
    const size_t before = m_records.size();
    // remove_if moves the kept records forward, and erase then cuts off the rest.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const OpenFileRecord& r) { return !m_probe(r.path); }),
                    m_records.end());
    return m_records.size() == before;
}

CString OpenFilesCountText(size_t count) {
    char text[64];
    snprintf(text, sizeof text, "Number of files open: %d", int(count));
    return text;
}

}  // namespace Tresora::Accounts
