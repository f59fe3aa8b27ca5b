/*
 * Reads small files with a size limit and checks or derives folder paths; the functions with an
 * output parameter set it only on success.
 */
#include "app/cloud/CloudFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"

namespace Tresora::Cloud {

bool ReadSmallFile(const CString& path, size_t maxBytes, CString& out) {
    // O_NONBLOCK keeps a FIFO put in the file's place from holding the caller.
    const Platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return false;
    struct stat st;
    // fstat looks at the opened descriptor, so the checks hold for the very file that is read,
    // even if the path is replaced meanwhile.
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= maxBytes;
    CString data;
    if (ok) {
        char buf[16384];
        for (;;) {
            ssize_t n = read(fd.Get(), buf, sizeof buf);
            // A signal interrupted the read before data came; it is simply tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            data.append(buf, size_t(n));
            if (data.size() > maxBytes) {  // the file grew while it was read
                ok = false;
                break;
            }
        }
    }
    if (ok) out = std::move(data);
    return ok;
}

bool IsUsableFolder(const CString& path) {
    // stat would stop at a NUL and judge only the part before it.
    if (path.empty() || path[0] != '/' || path.find('\0') != CString::npos) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CString ExpandHome(const CString& path) {
    // With the home folder "/home/u", "~/Sync" becomes "/home/u/Sync"; "~other/Sync" stays as it
    // is.
    if (path == "~" || path.rfind("~/", 0) == 0) return Platform::HomeFolder() + path.substr(1);
    return path;
}

bool FolderFromSetting(const CString& value, CString& folder) {
    if (value.empty() || value == "-") return false;
    folder = value;
    return true;
}

}  // namespace Tresora::Cloud
