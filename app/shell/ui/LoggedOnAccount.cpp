/*
 * Forwards account requests to the process-wide AccountStore and keeps nothing but the parent
 * window for dialogs. The two notes operations each build a short-lived SecureNotesStore over a
 * StoreAccount, which asks the AccountStore for password, hint and folder at the moment of each
 * call.
 */
#include "app/shell/ui/LoggedOnAccount.h"

#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/AccountUi.h"
#include "app/notes/NotesAccount.h"
#include "app/notes/SecureNotesStore.h"

namespace Tresora::UI {

namespace {

using Tresora::Accounts::AccountStore;

// The logged-on account as the notes store sees it.
class StoreAccount : public Tresora::NotesAccount {
public:
    Platform::Secret GetPassword() const override { return AccountStore::Instance().GetPassword(); }
    CString GetHint() const override { return AccountStore::Instance().GetHint(); }
    CString GetFolder() const override { return AccountStore::Instance().GetFolder(); }
};

}  // namespace

Tresora::Security::CredentialCache* LoggedOnAccount::CredentialCache() {
    return AccountStore::Instance().GetCredentialCache();
}

Platform::Secret LoggedOnAccount::MasterPassword() { return AccountStore::Instance().GetPassword(); }

CString LoggedOnAccount::MasterHint() { return AccountStore::Instance().GetHint(); }

bool LoggedOnAccount::ChangeMasterPassword(const CString& password, const CString& hint) {
    WxAccountDialogs dialogs(m_parent);
    return AccountStore::Instance().ChangeMasterPassword(password, hint, dialogs);
}

// The adapter is declared before the store that refers to it, so it is destroyed after it.
bool LoggedOnAccount::ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) {
    StoreAccount account;
    Tresora::SecureNotesStore store(account);
    return store.ChangePassword(oldPassword, newPassword);
}

// This store object is a new one, not the one ChangeNotesPassword used, so nothing held in memory
// carries over between the two steps.
void LoggedOnAccount::FinishNotesPasswordChange(bool adopted) {
    StoreAccount account;
    Tresora::SecureNotesStore store(account);
    // A failure leaves the pending file; the next read of the store settles it.
    store.FinishPasswordChange(adopted);
}

}  // namespace Tresora::UI
