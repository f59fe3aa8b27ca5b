#pragma once
// Whether a file may not be opened for editing now: it is missing or not readable, or another
// open of it (an editing session, an operation at work on it, here or in another process)
// holds a lock on it.
#include "platform/CString.h"

bool IsFileLockedForEditing(const CString& path);
