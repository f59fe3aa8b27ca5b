#pragma once
// The credentials dialog: the password of one operation; in encrypt mode also its
// confirmation, a hint and a strength rating.
#include "core/settings/CRegValueBase.h"
#include "portico/CredentialsModel.h"
#include "portico/ui/DialogCommon.h"

class CDimEditCtrl;
class wxStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;

namespace Tresora::Security {
class CredentialCache;
}

namespace Tresora::UI {

class CipherCredentials : public PorticoDialog {
public:
    // cache may be null (nothing is pre-filled).
    CipherCredentials(wxWindow* parent, Tresora::Security::CredentialCache* cache, int mode,
                      int look);

    // After the dialog: false when it was cancelled; otherwise the accepted password and hint.
    bool TakeResult(Tresora::Platform::Secret& password, CString& hint);

    CDimEditCtrl* PasswordEdit() const { return m_password; }
    CDimEditCtrl* ConfirmationEdit() const { return m_confirmation; }
    CDimEditCtrl* HintEdit() const { return m_hint; }
    wxButton* ShowHideButton() const { return m_showHide; }
    const CredentialsLayout& GetLayoutRules() const { return m_layout; }

    void OnOK();

private:
    void OnCancelRequest() override;
    void OnKeyFile();
    void OnRandom();
    void OnShowHide();
    void OnHelp();
    void RefreshShowPassword();

    Tresora::Security::CredentialCache* m_cache;
    int m_mode;
    int m_look;
    CredentialsLayout m_layout;
    bool m_cancelled = false;
    Tresora::Platform::Secret m_passwordText, m_confirmationText;
    CString m_hintText;
    CRegDWORD m_showPassword;
    CDimEditCtrl* m_password = nullptr;
    CDimEditCtrl* m_confirmation = nullptr;
    CDimEditCtrl* m_hint = nullptr;
    wxButton* m_showHide = nullptr;
};

// Runs the dialog; out-arguments written only on OK.
bool RunCredentialsDialog(wxWindow* owner, Tresora::Security::CredentialCache* cache, int mode,
                          int look, Tresora::Platform::Secret& password, CString& hint);

}  // namespace Tresora::UI
