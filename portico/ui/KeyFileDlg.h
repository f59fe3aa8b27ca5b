#pragma once
// The key-file dialog: a password made from a file the user picks, optionally prefixed by a
// second password (two-factor use), and a hint.
#include "core/settings/CRegValueBase.h"
#include "portico/ui/DialogCommon.h"

class CDimEditCtrl;
class wxStaticText;

namespace Tresora::UI {

class KeyFileDlg : public PorticoDialog {
public:
    KeyFileDlg(wxWindow* parent, int look, int mode);

    // After OK: the key (second password and key text) and the hint.
    Tresora::Platform::Secret GetKey() const;
    CString GetHint() const { return m_hintText; }

    CDimEditCtrl* KeyEdit() const { return m_keyEdit; }
    CDimEditCtrl* SecondPasswordEdit() const { return m_password; }
    CDimEditCtrl* VerificationEdit() const { return m_verification; }
    CDimEditCtrl* HintEdit() const { return m_hint; }
    wxStaticText* FileLabel() const { return m_fileLabel; }

    void OnBrowse();
    void OnUseKey();

private:
    void OnShowHide();

    int m_look;
    int m_mode;
    CRegDWORD m_showPassword;
    Tresora::Platform::Secret m_keyText, m_passwordText, m_verificationText;
    CString m_hintText;
    wxStaticText* m_fileLabel = nullptr;
    CDimEditCtrl* m_keyEdit = nullptr;
    CDimEditCtrl* m_password = nullptr;
    CDimEditCtrl* m_verification = nullptr;
    CDimEditCtrl* m_hint = nullptr;
    wxButton* m_showHide = nullptr;
};

// Runs the dialog; key and hint written only on Use Key.
bool RunKeyFileDialog(wxWindow* parent, int look, Tresora::Platform::Secret& key, CString& hint, int mode);

}  // namespace Tresora::UI
