#pragma once
// Small helpers the providers share to read a sync client's files and judge a folder.
#include <cstddef>

#include "platform/CString.h"

namespace Tresora::Cloud {

// Reads a whole regular file of at most maxBytes; false when it is missing, not a regular
// file, unreadable or larger.
bool ReadSmallFile(const CString& path, size_t maxBytes, CString& out);

// A found folder: a non-empty absolute path without NUL that names an existing folder (a
// link to a folder counts).
bool IsUsableFolder(const CString& path);

// "~" or "~/..." with the home folder put in place of the "~".
CString ExpandHome(const CString& path);

// A string setting that names a folder: "-" or empty means none.
bool FolderFromSetting(const CString& value, CString& folder);

}  // namespace Tresora::Cloud
