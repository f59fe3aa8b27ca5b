/*
 * Settles a password change by what is on disk: a pending file beside the store either replaces it
 * by rename or is unlinked. Both outcomes end with a sync of the folder, and the caller supplies
 * the knowledge of which file opens.
 */
#include "app/notes/NotesRekey.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/EngineFileOps.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::NotesRekey {

namespace {

// lstat keeps a symbolic link or folder of the pending name from being adopted as the store.
bool IsRegularFile(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CString PendingPath(const CString& storePath) {
    return Tresora::Platform::FolderOf(storePath) + "/" + NotesRekeyFileName;
}

bool Adopt(const CString& storePath) {
    const CString pending = PendingPath(storePath);
    if (!IsRegularFile(pending)) return true;
    if (::rename(pending.c_str(), storePath.c_str()) != 0) return false;
    return Platform::SyncParentFolder(storePath);
}

bool Abandon(const CString& storePath) {
    const CString pending = PendingPath(storePath);
    // ENOENT counts as success, so Abandon can be repeated.
    if (::unlink(pending.c_str()) != 0 && errno != ENOENT) return false;
    return Platform::SyncParentFolder(storePath);
}

Settled Settle(const CString& storePath, bool storeOpens,
               const std::function<bool(const CString& pendingPath)>& pendingOpens) {
    const CString pending = PendingPath(storePath);
    if (!IsRegularFile(pending)) return Settled::Nothing;
    // Nothing is also the answer when the step itself fails.
    if (storeOpens) return Abandon(storePath) ? Settled::Abandoned : Settled::Nothing;
    // Asked only when the store does not open, so a store that opens is never replaced here.
    if (!pendingOpens(pending)) return Settled::Nothing;
    return Adopt(storePath) ? Settled::Adopted : Settled::Nothing;
}

}  // namespace Tresora::NotesRekey
