#pragma once
// Dialog 402: imports the files of an old project (".tvf") into a library folder. The work
// is ImportSession's; the dialog shows its state and progress and collects the old passwords,
// which are typed masked, listed as dots and wiped when the dialog goes.
#include <wx/dialog.h>

#include <memory>
#include <vector>

#include "app/library/ImportSession.h"
#include "platform/CString.h"

class CDimEditCtrlLight;
class wxChoice;
class wxGauge;
class wxListBox;
class wxStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

class ImportDlg : public wxDialog {
public:
    enum {
        IDD = 402,
        IDC_CANCEL = 2,
        IDC_PROGRESS = 1005,
        IDC_FILE_PROGRESS = 1006,
        IDC_IMPORT = 1019,
        IDC_HEADING = 1022,
        IDC_HELP = 1023,
        IDC_PASSWORDS = 1034,
        IDC_DESTINATION = 1036,
        IDC_PATH_PICTURE = 1037,
        IDC_DESTINATION_PICTURE = 1038,
        IDC_PASSWORD_PICTURE = 1039,
        IDC_PROGRESS_LABEL = 1040,
        IDC_PASSWORD_LABEL = 1041,
        IDC_PASSWORD_GROUP = 1042,
        IDC_FILE_PROGRESS_LABEL = 1043,
        IDC_NEW_PASSWORD = 1044,
        IDC_ADD_PASSWORD = 1045,
        IDC_DELETE_PASSWORD = 1046,
        IDC_UP_PASSWORD = 1047,
        IDC_DOWN_PASSWORD = 1048,
        IDC_BROWSE = 10055,
        IDC_PATH = 16014,  // 60144, mapped below the window id limit
    };

    // host: the main view's services; folders: the tree's (key, label) list.
    ImportDlg(wxWindow* parent, ImportHost& host, FolderTreeModel::FolderList folders,
              bool singleSignOn, CString projectPath);
    ~ImportDlg() override;

    void OnImport();
    void OnBrowse();
    void OnPathChanged();
    void OnDestinationChanged();
    void AddPassword(Tresora::Platform::Secret password);
    void RemovePassword(int index);
    void MovePassword(int index, int by);
    const std::vector<Tresora::Platform::Secret>& Passwords() const { return m_passwords; }

private:
    class ProgressHost;
    // The group of the old projects' passwords: the list, its buttons and the new password.
    wxStaticBoxSizer* MakePasswordsGroup();
    void SetBusy(bool busy);
    void ClearPasswords();

    std::unique_ptr<ProgressHost> m_progressHost;
    std::unique_ptr<ImportSession> m_session;
    std::vector<Tresora::Platform::Secret> m_passwords;
    CDimEditCtrlLight* m_path = nullptr;
    wxStaticBitmap* m_pathPicture = nullptr;
    wxStaticBitmap* m_destinationPicture = nullptr;
    wxChoice* m_destination = nullptr;
    wxListBox* m_passwordList = nullptr;
    wxTextCtrl* m_newPassword = nullptr;
    wxGauge* m_progress = nullptr;
    wxGauge* m_fileProgress = nullptr;
    wxStaticText* m_progressLabel = nullptr;
    wxStaticText* m_fileProgressLabel = nullptr;
};

// The import summary with its report (operation kind 12).
void ShowImportSummary(const CString& message, const std::vector<ImportRow>& rows,
                       wxWindow* parent);
