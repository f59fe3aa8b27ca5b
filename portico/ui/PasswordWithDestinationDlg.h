#pragma once
// The destination dialogs: where the result of an operation goes (a folder, or a folder and a
// file name) and, when asked, the password, confirmation and hint to use.
#include "core/settings/CRegValueBase.h"
#include "portico/DestinationModel.h"
#include "portico/ui/DialogCommon.h"

class CDimEditCtrl;
class wxStaticText;

namespace Tresora::Security {
class CredentialCache;
}

namespace Tresora::UI {

class PasswordWithDestinationDlg : public PorticoDialog {
public:
    // path: the folder the send-to dialog starts with; cache may be null.
    PasswordWithDestinationDlg(wxWindow* parent, DestinationKind kind,
                               Tresora::Security::CredentialCache* cache, int mode,
                               bool askPassword, const CString& path);

    // After OK: the finished destination, the password and the hint.
    const CString& GetPath() const { return m_path; }
    const Tresora::Platform::Secret& GetPassword() const { return m_passwordText; }
    const CString& GetHint() const { return m_hintText; }

    CDimEditCtrl* LocationEdit() const { return m_location; }
    CDimEditCtrl* FileNameEdit() const { return m_fileName; }
    CDimEditCtrl* PasswordEdit() const { return m_password; }
    CDimEditCtrl* ConfirmationEdit() const { return m_confirmation; }
    CDimEditCtrl* HintEdit() const { return m_hint; }
    wxStaticText* HeaderText() const { return m_header; }

    void OnOK();
    void OnBrowse();
    void OnKeyFile();

private:
    // The header row: the kind's picture and its title (Arial of the DPI class's height).
    wxSizer* MakeHeader();
    // The grid of fields (file name, location, password, confirmation, hint) and what the
    // constructor still arranges of it.
    struct Fields {
        wxSizer* grid;
        wxStaticText* passwordLabel;
        wxStaticText* confirmLabel;
        wxStaticText* hintLabel;
        wxButton* browse;
    };
    Fields MakeFields();
    // The location and the name checked and the destination finished; false (message shown)
    // when they do not pass.
    bool TakeDestination();
    void OnShowHide();

    DestinationKind m_kind;
    Tresora::Security::CredentialCache* m_cache;
    int m_mode;
    bool m_askPassword;
    DestinationTexts m_texts;
    DestinationLayout m_layout;
    CRegDWORD m_showPassword;
    CString m_path, m_hintText;
    Tresora::Platform::Secret m_passwordText, m_confirmationText;
    CDimEditCtrl* m_location = nullptr;
    CDimEditCtrl* m_fileName = nullptr;
    CDimEditCtrl* m_password = nullptr;
    CDimEditCtrl* m_confirmation = nullptr;
    CDimEditCtrl* m_hint = nullptr;
    wxButton* m_showHide = nullptr;
    wxStaticText* m_header = nullptr;
};

class EmailDlg : public PasswordWithDestinationDlg {
public:
    EmailDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache, int mode, bool ask)
        : PasswordWithDestinationDlg(parent, DestinationKind::Email, cache, mode, ask, CString()) {}
};
class SfxDlg : public PasswordWithDestinationDlg {
public:
    SfxDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache, int mode, bool ask)
        : PasswordWithDestinationDlg(parent, DestinationKind::Sfx, cache, mode, ask, CString()) {}
};
class ZipDlg : public PasswordWithDestinationDlg {
public:
    ZipDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache, int mode, bool ask)
        : PasswordWithDestinationDlg(parent, DestinationKind::Zip, cache, mode, ask, CString()) {}
};
class SendToDlg : public PasswordWithDestinationDlg {
public:
    SendToDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache, int mode, bool ask,
              const CString& folder)
        : PasswordWithDestinationDlg(parent, DestinationKind::SendTo, cache, mode, ask, folder) {}
};

// Runs a destination dialog; path (and password and hint when given) written only on OK.
bool RunDestinationDialog(DestinationKind kind, Tresora::Security::CredentialCache* cache,
                          int mode, bool askPassword, CString& path, Tresora::Platform::Secret* password,
                          CString* hint);

}  // namespace Tresora::UI
