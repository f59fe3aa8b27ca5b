#pragma once
// The logged-on account of the account store as the main window's operations take it: the
// master password and the dialogs' key-file cache from the store, the account file rewritten
// through the store with the account dialogs, and the secure notes re-keyed in the store's
// folder.
#include "app/operations/ui/OperationAccount.h"

class wxWindow;

namespace Tresora::UI {

class LoggedOnAccount : public OperationAccount {
public:
    // parent: the window the account dialogs belong to.
    explicit LoggedOnAccount(wxWindow* parent) : m_parent(parent) {}

    Tresora::Security::CredentialCache* CredentialCache() override;
    Platform::Secret MasterPassword() override;
    CString MasterHint() override;
    bool ChangeMasterPassword(const CString& password, const CString& hint) override;
    bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) override;
    void FinishNotesPasswordChange(bool adopted) override;

private:
    wxWindow* m_parent;
};

}  // namespace Tresora::UI
