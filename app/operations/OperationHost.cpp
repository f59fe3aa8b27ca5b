/*
 * Shows a file in the desktop's file manager through a D-Bus call, and opens its folder instead
 * when that call fails.
 */
#include "app/operations/OperationHost.h"

#include "core/util/FileUri.h"
#include "platform/PathParts.h"
#include "platform/Process.h"

namespace Tresora::UI {

bool ShowItemInFolder(const CString& path) {
    using Tresora::Platform::RunProcess;
    using Tresora::Platform::StartDetached;
    // With --print-reply dbus-send waits for the answer, so a missing service gives a nonzero exit
    // code and the fallback below runs.
    int rc = RunProcess({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                         "array:string:" + FileUri(path), "string:"});
    if (rc == 0) return true;
    return StartDetached({"xdg-open", Platform::FolderOf(path)});
}

}  // namespace Tresora::UI
