#include "core/shred/CleanerProcess.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathParts.h"
#include "platform/Process.h"

namespace Tresora::ShredUtils::Detail {

CString CleanerBesideProgram() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CString();
    CString exe(buf, size_t(n));
    if (exe.find('/') == CString::npos) return CString();
    return Platform::FolderOf(exe) + "/T2Cleaner";
}

bool IsRunnableProgram(const CString& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool StartCleaner(const CString& cleaner, const CString& listFile) {
    return Tresora::Platform::StartDetached({cleaner, listFile});
}

}  // namespace Tresora::ShredUtils::Detail
