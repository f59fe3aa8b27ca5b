#pragma once
// The logged-on account as the main window's operations need it: the key-file cache of the
// password dialogs, the master password and hint, and the re-keying a change of the master
// password makes (the account file and the secure notes). The main program, which knows the
// account store and the notes, gives the operation runner its implementation.
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::Security {
class CredentialCache;
}

namespace Tresora::UI {

class OperationAccount {
public:
    virtual ~OperationAccount() = default;

    // The key files the password dialogs remember for this account; null: none.
    virtual Tresora::Security::CredentialCache* CredentialCache() = 0;
    virtual Platform::Secret MasterPassword() = 0;
    virtual CString MasterHint() = 0;
    // As OperationHost::ChangeMasterPassword, ChangeNotesPassword and
    // FinishNotesPasswordChange.
    virtual bool ChangeMasterPassword(const CString& password, const CString& hint) = 0;
    virtual bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) = 0;
    virtual void FinishNotesPasswordChange(bool adopted) = 0;
};

}  // namespace Tresora::UI
