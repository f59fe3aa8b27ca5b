#pragma once
// Whether a file is held for editing: an editing session keeps a write lock (fcntl) on it.
#include "platform/CString.h"

namespace Tresora::Platform {

// True when another open file description holds a lock that bars a write lock on path, and
// also when path is missing or cannot be opened for lack of rights (a session may be writing
// it back). False for a free file and for any other failure.
bool IsFileLockedForEditing(const CString& path);

}  // namespace Tresora::Platform
