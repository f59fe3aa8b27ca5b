#include "app/operations/OperationHost.h"

#include "platform/PathParts.h"
#include "platform/Process.h"

namespace Tresora::UI {

namespace {

// file:// URI of an absolute path, with everything but unreserved characters and '/' escaped.
CString FileUri(const CString& path) {
    static const char* hex = "0123456789ABCDEF";
    CString uri = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

bool ShowItemInFolder(const CString& path) {
    using Tresora::Platform::RunProcess;
    using Tresora::Platform::StartDetached;
    int rc = RunProcess({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                         "array:string:" + FileUri(path), "string:"});
    if (rc == 0) return true;
    return StartDetached({"xdg-open", Platform::FolderOf(path)});
}

}  // namespace Tresora::UI
