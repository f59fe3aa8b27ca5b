#pragma once
// The password dialog for one encrypted file that the main program was started with: the
// password is typed, shown in clear or taken from a key file, and Open runs an edit session
// on the file. A failed session leaves the dialog for another try; one that ended as
// designed closes it. Nothing closes it while the session runs.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

#include "app/operations/OpenEncryptedFileModel.h"

class CDimEditCtrlLight;
class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticText;

namespace Tresora::UI {
class CTextProgressCtrl;
class ClassicProgressItem;
class ProgressItem;
}  // namespace Tresora::UI

namespace Tresora::UI {

class OpenEncryptedFileDlg : public wxDialog {
public:
    enum {
        kPasswordLabelId = 1010,
        kPasswordId = 1092,
        kShowPasswordId = 1002,
        kProgressLabelId = 337,
        kKeyFileId = 322,
    };

    explicit OpenEncryptedFileDlg(const CString& path, wxWindow* parent = nullptr);
    ~OpenEncryptedFileDlg() override;

    // The session Open runs: (dialog, path, password, file progress) -> ended as designed.
    // Default: an edit session of the main program.
    using SessionRunner = std::function<bool(wxWindow*, const CString&, Platform::Secret,
                                             Tresora::UI::ProgressItem*)>;
    SessionRunner runSession;
    // The key-file dialog: true with the key. Default: the dialog library's.
    std::function<bool(wxWindow*, Platform::Secret& key)> keyFromFile;

    void OnOK();
    void OnCancel();
    void OnKeyFile();
    void OnShowPassword();

    // Whether Open ran its session to its end (the dialog closed by Open, not by Cancel).
    bool Opened() const { return m_opened; }
    bool IsBusy() const { return m_model.Busy(); }
    bool IsGrown() const { return m_grown; }
    CDimEditCtrlLight* PasswordEdit() const { return m_password; }
    wxCheckBox* ShowPasswordBox() const { return m_show; }
    wxButton* KeyFileButton() const { return m_keyFile; }
    wxButton* OpenButton() const { return m_open; }
    wxButton* CancelButton() const { return m_cancel; }
    wxPanel* ProgressArea() const { return m_progressArea; }

private:
    void ApplyShowPassword();
    void EnableInputs(bool on);
    void SetupToolTips();

    Tresora::Operations::OpenEncryptedFileModel m_model;
    bool m_opened = false;
    CDimEditCtrlLight* m_password = nullptr;
    wxCheckBox* m_show = nullptr;
    wxPanel* m_progressArea = nullptr;
    wxStaticText* m_progressLabel = nullptr;
    Tresora::UI::CTextProgressCtrl* m_fileBar = nullptr;
    std::unique_ptr<Tresora::UI::ClassicProgressItem> m_fileItem;
    wxButton* m_keyFile = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_cancel = nullptr;
    bool m_grown = false;
};

}  // namespace Tresora::UI
