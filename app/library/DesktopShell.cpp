// The file manager's actions through the session bus, and the view commands that use them.
#include <sys/stat.h>

#include "platform/PathParts.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "app/library/Desktop.h"
#include "core/util/FileUri.h"

namespace Tresora::UI {

using Tresora::Platform::PromptIcon;
using Tresora::Platform::RunProcess;
using Tresora::Platform::ShowPrompt;

namespace {
using Platform::FolderOf;

constexpr char kTitle[] = "Tresora 2 Professional";

// Takes absolute paths only, so the answer never depends on the working directory. stat follows
// symbolic links, so a link to a folder passes, and a failed stat gives false.
bool IsDirectory(const CString& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// One FileManager1 method with a single-item array of URIs; true when the call was answered.
bool CallFileManager(const char* method, const CString& path) {
    // The array argument is split at ',': FileUri encodes every ',' of the path.
    return RunProcess({"dbus-send", "--session", "--print-reply", "--reply-timeout=2000",
                       "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                       CString("org.freedesktop.FileManager1.") + method,
                       "array:string:" + FileUri(path), "string:"}) == 0;
}

}  // namespace

// Tries ShowItems first, which can select the file. When that call fails the containing folder is
// opened instead, without a selection, and a true result does not tell which way was taken.
bool XdgDesktop::OpenFileLocation(const CString& path) {
    if (path.empty() || path[0] != '/') return false;
    if (CallFileManager("ShowItems", path)) return true;
    return OpenFolder(FolderOf(path));
}

// Has no fallback: a failed bus call goes back as false, and the caller reports it.
bool XdgDesktop::ShowShellProperties(const CString& path) {
    if (path.empty() || path[0] != '/') return false;
    return CallFileManager("ShowItemProperties", path);
}

// The check keeps xdg-open from launching an application for a path that names a file. True means
// only that xdg-open was started.
bool XdgDesktop::OpenFolder(const CString& folder) {
    if (!IsDirectory(folder)) return false;
    return Tresora::Platform::StartDetached({"xdg-open", FileUri(folder)});
}

// A Desktop that keeps the base class default of false ends in the message here.
void ShowSelectedFileLocation(Desktop& desktop, const CString& selectedPath) {
    if (selectedPath.empty()) return;
    if (!desktop.OpenFileLocation(selectedPath))
        ShowPrompt("The folder of \"" + selectedPath + "\" could not be shown.", kTitle,
                   PromptIcon::Information);
}

void ShowSelectedFileProperties(Desktop& desktop, const CString& selectedPath) {
    if (selectedPath.empty()) return;
    if (!desktop.ShowShellProperties(selectedPath))
        ShowPrompt("The properties of \"" + selectedPath +
                       "\" could not be shown: the file manager did not answer.",
                   kTitle, PromptIcon::Information);
}

void OpenCloudLocation(Desktop& desktop, const CString& folder) {
    // Strings under two characters, such as "" and "/", are dropped without a message.
    if (folder.size() < 2) return;
    if (!desktop.OpenFolder(folder))
        ShowPrompt("\"" + folder + "\" is not a folder on this computer and was not opened.",
                   kTitle, PromptIcon::Information);
}

}  // namespace Tresora::UI
