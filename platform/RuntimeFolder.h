#pragma once
// The suite's private folder for short-lived files (edit records and work folders, reports,
// the data-protection key, lock files): $XDG_RUNTIME_DIR/Tresora2Pro, or
// ${TMPDIR:-/tmp}/Tresora2Pro-<uid> when the runtime folder is unusable.
#include "platform/CString.h"

namespace Tresora::Platform {

// Creates the folder 0700 when missing and refuses (throws CFileException, accessDenied) one
// that is a symbolic link, not a folder, owned by someone else or open to others.
CString PrivateRuntimeFolder();

// A name inside the private runtime folder.
CString PrivateRuntimePath(const CString& name);

// True when path is a real folder (not a link) owned by the current user with mode 0700.
bool IsPrivateFolder(const CString& path);

// What keeps path from being the private folder, and how the user puts it right, as one or
// two sentences for a message; empty when it is a private folder.
CString PrivateFolderProblem(const CString& path);

}  // namespace Tresora::Platform
