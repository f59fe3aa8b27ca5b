#pragma once
// The logon: the master password against the account file, the hint as the field's prompt,
// a key file instead of typing, the reset link, and a lockout after too many wrong passwords.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

#include "app/accounts/LogonController.h"
#include "platform/CString.h"
#include "platform/Secret.h"

class CDimEditCtrlLight;
class wxButton;

namespace Tresora::UI {

class LogonDlg : public wxDialog {
public:
    // lockoutMilliseconds: how long the hidden dialog waits before it ends with Cancel.
    LogonDlg(wxWindow* parent, const CString& accountFolder,
             int64_t lockoutMilliseconds = Tresora::Accounts::LogonController::kLockoutMilliseconds);
    ~LogonDlg() override;

    const Platform::Secret& GetPassword() const { return m_password; }
    // What the reset link runs; by default the reset of the process's account store.
    void SetResetAction(std::function<void(wxWindow*)> action) { m_reset = std::move(action); }

    void OnLogin();
    CDimEditCtrlLight* PasswordField() const { return m_edit; }
    wxButton* LoginButton() const { return m_login; }
    bool IsLockedOut() const { return m_controller.IsLockedOut(); }
    // Ends the modal run with code; a dialog shown without one only takes the code and hides.
    void Finish(int code);

private:
    void OnCharHook(wxKeyEvent& event);
    void OnKeyFile();
    void OnLockTimer(wxTimerEvent&);

    Platform::Secret m_password;
    CString m_folder;
    Tresora::Accounts::LogonController m_controller;
    CDimEditCtrlLight* m_edit = nullptr;
    wxButton* m_login = nullptr;
    wxTimer m_lockTimer;
    std::function<void(wxWindow*)> m_reset;
};

}  // namespace Tresora::UI
