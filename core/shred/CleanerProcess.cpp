/*
 * Finds the suite's shredding program, tests whether a path can be run and starts it detached;
 * StartCleaner does no test of its own, so callers ask IsRunnableProgram first.
 */
#include "core/shred/CleanerProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/SuiteFolders.h"

namespace Tresora::ShredUtils::Detail {

CString SuiteCleaner() {
    const Platform::SuiteFolders suite = Platform::OwnSuiteFolders();
    return suite.helpers.empty() ? CString() : suite.helpers + "/T2Cleaner";
}

bool IsRunnableProgram(const CString& path) {
    // stat follows symbolic links, so a link to an executable regular file passes.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool StartCleaner(const CString& cleaner, const CString& listFile) {
    return Tresora::Platform::StartDetached({cleaner, listFile});
}

}  // namespace Tresora::ShredUtils::Detail
