#pragma once
// Finding the suite's shredding program T2Cleaner and handing it a list file.
#include "platform/CString.h"

namespace Tresora::ShredUtils::Detail {

// "T2Cleaner" in the helpers' folder of the running program's suite (beside it in a build
// folder); empty when the program's own file cannot be read.
CString SuiteCleaner();

// True when path names a regular file that may be executed.
bool IsRunnableProgram(const CString& path);

// Starts cleaner with the list file as its one argument and lets it run on its own; false
// when it could not be started.
bool StartCleaner(const CString& cleaner, const CString& listFile);

}  // namespace Tresora::ShredUtils::Detail
