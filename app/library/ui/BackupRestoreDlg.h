#pragma once
// Dialog 426: backs the library up into a chosen folder under a chosen name, or restores it
// from a chosen archive. The caller reloads the tree and the library when Restored() is set.
#include <wx/dialog.h>

#include "platform/CString.h"

class CDimEditCtrlLight;
class wxStaticText;

class BackupRestoreDlg : public wxDialog {
public:
    enum {
        IDD = 426,
        IDC_ACTION = 1,
        IDC_CANCEL = 3,
        IDC_HEADING = 1022,
        IDC_PICTURE = 1035,
        IDC_FILENAME = 1051,
        IDC_EXPLANATION = 1052,
        IDC_FILENAME_LABEL = 1053,
        IDC_LOCATION_LABEL = 1054,
        IDC_BROWSE = 10055,
        IDC_LOCATION = 16014,  // 60144, mapped below the window id limit
    };
    enum Mode { Restore = 0, Backup = 1 };

    BackupRestoreDlg(wxWindow* parent, int mode, CString accountFolder);

    bool Restored() const { return m_restored; }
    void OnBrowse();
    void OnAction();

    // Letters, digits, '_', '-', '.' and blanks, at least one.
    static bool IsValidBackupFileName(const CString& name);

private:
    int m_mode;
    CString m_accountFolder;
    bool m_restored = false;
    CDimEditCtrlLight* m_location = nullptr;
    CDimEditCtrlLight* m_fileName = nullptr;
};
