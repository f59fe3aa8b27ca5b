#pragma once
// The first user: the master password with its confirmation and hint, from typing, a key
// file or the generator, in one of four languages; then the password settings.
#include <wx/dialog.h>

#include <vector>

#include "app/accounts/FirstUserModel.h"
#include "platform/CString.h"
#include "platform/Secret.h"

class CDimEditCtrlLight;
class wxButton;
class wxCheckBox;
class wxSizer;
class wxStaticText;

namespace Tresora::UI {

class NewUserDlg : public wxDialog {
public:
    explicit NewUserDlg(wxWindow* parent);
    ~NewUserDlg() override;

    const Platform::Secret& GetPassword() const { return m_password; }
    CString GetHint() const { return m_hint; }

    void SetLanguage(int language);
    void OnCreate();
    void OnShowPassword(bool show);
    const Tresora::Accounts::FirstUserModel& Model() const { return m_model; }
    CDimEditCtrlLight* PasswordField() const { return m_passwordEdit; }
    CDimEditCtrlLight* ConfirmationField() const { return m_confirmEdit; }
    CDimEditCtrlLight* HintField() const { return m_hintEdit; }
    wxButton* CreateButton() const { return m_ok; }
    wxButton* CancelButton() const { return m_cancel; }

private:
    // The row of language flags.
    wxSizer* MakeLanguageFlags();
    // The password strength box; it follows the password field.
    wxSizer* MakeStrengthBox();

    Tresora::Accounts::FirstUserModel m_model;
    Platform::Secret m_password, m_confirmation;
    CString m_hint;
    CDimEditCtrlLight* m_passwordEdit = nullptr;
    CDimEditCtrlLight* m_confirmEdit = nullptr;
    CDimEditCtrlLight* m_hintEdit = nullptr;
    wxStaticText* m_intro = nullptr;
    wxStaticText* m_hintLabel = nullptr;
    std::vector<wxStaticText*> m_labels;  // the labels of the field column
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxSize m_okSize, m_cancelSize;
};

}  // namespace Tresora::UI
