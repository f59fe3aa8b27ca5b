#pragma once
// The change-password dialog: the current password, the new one with its confirmation and an
// optional hint, with a strength rating of the new one.
#include "core/settings/CRegValueBase.h"
#include "portico/ui/DialogCommon.h"

class CDimEditCtrl;
class wxStaticText;

namespace Tresora::UI {

class CChangePasswordDlg : public PorticoDialog {
public:
    CChangePasswordDlg(wxWindow* parent, int change, int look);

    // After the dialog: false when cancelled; otherwise the new password, hint and current one.
    bool TakeResult(Tresora::Platform::Secret& newPassword, CString& hint, Tresora::Platform::Secret& currentPassword);

    CDimEditCtrl* CurrentEdit() const { return m_current; }
    CDimEditCtrl* NewEdit() const { return m_new; }
    CDimEditCtrl* ConfirmationEdit() const { return m_confirmation; }
    CDimEditCtrl* HintEdit() const { return m_hint; }
    wxStaticText* HeaderText() const { return m_header; }

    void OnOK();

private:
    void OnCancelRequest() override;
    void OnKeyFile(bool current);
    void OnRandom();
    void OnShowHide();
    void ApplyShowPasswordToAll();

    int m_change;
    int m_look;
    bool m_cancelled = false;
    CRegDWORD m_showPassword;
    Tresora::Platform::Secret m_newText, m_confirmationText, m_currentText;
    CString m_hintText;
    CDimEditCtrl* m_current = nullptr;
    CDimEditCtrl* m_new = nullptr;
    CDimEditCtrl* m_confirmation = nullptr;
    CDimEditCtrl* m_hint = nullptr;
    wxButton* m_showHide = nullptr;
    wxStaticText* m_header = nullptr;
};

bool RunChangePasswordDialog(wxWindow* owner, int change, int look, Tresora::Platform::Secret& newPassword,
                             CString& hint, Tresora::Platform::Secret& currentPassword);

}  // namespace Tresora::UI
