#pragma once
// The desktop's own actions on a file.
#include "platform/CString.h"

namespace Tresora::UI {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The desktop's default action on path (xdg-open, started detached). False when it could
    // not be started.
    virtual bool OpenDefault(const CString& path) = 0;
    // Opens the file manager on path's folder with the file selected. False when nothing
    // could be shown.
    virtual bool OpenFileLocation(const CString& path) { (void)path; return false; }
    // The file manager's properties window of path. False when it could not be shown.
    virtual bool ShowShellProperties(const CString& path) { (void)path; return false; }
    // Opens an existing folder in the file manager; anything else is refused (false).
    virtual bool OpenFolder(const CString& folder) { (void)folder; return false; }
};

// The view's commands on the selected file (nothing without one); failures are told to the
// user.
void ShowSelectedFileLocation(Desktop& desktop, const CString& selectedPath);
void ShowSelectedFileProperties(Desktop& desktop, const CString& selectedPath);
// The tree's "Open location" of a cloud folder; anything but an existing folder is told.
void OpenCloudLocation(Desktop& desktop, const CString& folder);

// xdg-open with an argument vector, left to run on its own.
class XdgDesktop : public Desktop {
public:
    bool OpenDefault(const CString& path) override;
    // The session bus's org.freedesktop.FileManager1 (dbus-send), else xdg-open on the folder.
    bool OpenFileLocation(const CString& path) override;
    bool ShowShellProperties(const CString& path) override;
    bool OpenFolder(const CString& folder) override;
};

}  // namespace Tresora::UI
