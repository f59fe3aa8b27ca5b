#pragma once
// Which processes use something below a folder: an open descriptor, a mapping or a current
// folder, read from /proc. Processes of other users are not readable and are not seen.
#include <sys/types.h>

#include <vector>

#include "platform/CString.h"

namespace Tresora::Platform {

// The processes other than `except` that have an open file, a mapped file or their current
// folder at folder itself or anywhere below it.
std::vector<pid_t> ProcessesUsing(const CString& folder, pid_t except);

// True when any process other than this one uses something below folder.
bool FolderInUseByOthers(const CString& folder);

// True when a process other than this one has the file (device and inode) open for writing,
// or mapped shared and writable: a program that may still change it. A program that only
// reads it is not one.
bool OpenForWritingElsewhere(dev_t device, ino_t inode);

}  // namespace Tresora::Platform
