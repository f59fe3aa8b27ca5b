#pragma once
// File-system steps shared by the trailer reader, the encrypted-file utilities and the file
// engine: opening only regular files (never through a symbolic link, never blocking on a
// FIFO), path pieces, and the process's file-creation mask.
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/CString.h"
#include "platform/File.h"

namespace Tresora::Security::EngineFileOps {

// Opens a regular file for reading, sharing reading and writing with others. Fails (cause
// badPath) for a symbolic link, folder, FIFO, socket or device.
bool OpenForReading(const CString& path, CFile& file, CFileException* error);
// Opens a regular file for reading and writing and takes a read lock on it, so that no other
// program of the suite writes it meanwhile (a held lock is a sharing violation). opened, when
// given, receives the status of the file that was opened.
bool OpenLockedForUpdate(const CString& path, CFile& file, CFileException* error,
                         struct stat* opened = nullptr);

// The permission bits a newly created file gets: 0666 without the process's umask.
mode_t DefaultFileMode();

// fsync of a folder; file systems that cannot sync a folder count as done.
bool SyncFolder(const CString& folder);

}  // namespace Tresora::Security::EngineFileOps
