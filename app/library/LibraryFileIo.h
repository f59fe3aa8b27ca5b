#pragma once
// File helpers shared by the library file, the folder-tree file and the backups.
#include <cstddef>

#include "platform/CString.h"

// Reads the whole file at path into out. 0, or errno (EFBIG when it is longer than maxBytes,
// EISDIR for a folder, EINVAL for anything else that is not a regular file: FIFOs, sockets and
// devices are refused without waiting on them).
int ReadWholeFile(const CString& path, size_t maxBytes, CString& out);

// Moves a file that could not be read whole out of the way, never over another file:
// "<path>.damaged-<YYYYmmdd-HHMMSS>" (with "-2", "-3", ... when taken). 0 and the new path,
// or errno.
int SetAsideDamagedFile(const CString& path, CString& newPath);

// "%Y-%m-%d-%H-%M-%S"-like stamps of the local time, independent of the locale.
CString FormatLocalTime(const char* format);
