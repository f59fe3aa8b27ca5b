/*
 * Keeps records of opened files until a lock probe, the caller's or the default one, reports them
 * released.
 */
#include "app/library/OpenFileList.h"

#include <algorithm>

#include "platform/FileLockProbe.h"

OpenFileList::OpenFileList(LockProbe probe)
    : m_probe(probe ? std::move(probe) : LockProbe(&Tresora::Platform::IsFileLockedForEditing)) {}

bool OpenFileList::RemoveClosed() { return RemoveClosed(m_probe); }

bool OpenFileList::RemoveClosed(const LockProbe& isLocked) {
    // erase_if returns the number removed, so an empty list gives true.
    return std::erase_if(m_records, [&](const OpenFileRecord& r) { return !isLocked(r.path); }) == 0;
}

CString OpenFilesCountText(size_t count) {
    return "Number of files open: " + std::to_string(count);
}
