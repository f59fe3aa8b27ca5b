#pragma once
// Shredding one file or a list: in process with a CSecureDelete, or by handing the list to the
// suite's shredding program T2Cleaner.
#include <vector>

#include "core/shred/CSecureDelete.h"
#include "platform/CString.h"

namespace Tresora::ShredUtils {

// Shreds one file with the caller's shredder (its passes and progress item); an empty file is
// deleted plainly. True when the file is gone. False (reported to the shredder's error sink)
// when it is missing, is not a regular file, or could not be overwritten and deleted, so that
// a caller can tell the user that the file was not shredded. Throws nothing.
bool ShredFile(CSecureDelete* shredder, const CString& path);
// The same, but only while the file is still the one expected (see CSecureDelete::Expected);
// null expects nothing.
bool ShredFile(CSecureDelete* shredder, const CString& path, const CSecureDelete::Expected* expected);

// Shreds a list in process with a fresh shredder without a progress item. A path that does
// not exist counts as done. True when every path was dealt with (an empty list gives true).
bool ShredFiles(const std::vector<CString>& paths);

// Writes the list to a new list file in the per-user state folder and starts T2Cleaner (found
// beside the running program) on it without waiting. False when the program is missing, the
// list cannot be written, a path cannot be written as one line, or the program cannot be
// started.
bool ShredFilesInNewProcess(const std::vector<CString>& paths);

}  // namespace Tresora::ShredUtils
