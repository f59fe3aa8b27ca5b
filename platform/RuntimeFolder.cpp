#include "platform/RuntimeFolder.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"

namespace Tresora::Platform {

bool IsPrivateFolder(const CString& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

namespace {
// Makes the folder when missing; never changes the mode of an existing one, since an
// existing folder with loose rights might have been prepared by someone else.
bool MakeOrCheck(const CString& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateFolder(path);
}

bool UsableBase(const char* dir) {
    if (!dir || dir[0] != '/') return false;
    struct stat st;
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0;
}
}  // namespace

CString PrivateRuntimeFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (UsableBase(runtime)) {
        CString f = CString(runtime) + "/Tresora2Pro";
        if (MakeOrCheck(f)) return f;
        throw CFileException(CFileException::accessDenied, EPERM, f);
    }
    const char* tmp = getenv("TMPDIR");
    CString base = UsableBase(tmp) ? CString(tmp) : CString("/tmp");
    CString f = base + "/Tresora2Pro-" + std::to_string(::geteuid());
    if (MakeOrCheck(f)) return f;
    throw CFileException(CFileException::accessDenied, EPERM, f);
}

CString PrivateRuntimePath(const CString& name) { return PrivateRuntimeFolder() + "/" + name; }

}  // namespace Tresora::Platform
