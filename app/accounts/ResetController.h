#pragma once
// The reset of a forgotten master password. The old account file gets a private second name
// first; the new first user replaces the account file; only then is the old file shredded
// through its second name. Cancel or failure keeps the old file and the "singleSignOn" value.
#include "app/accounts/AccountStore.h"

namespace Tresora::Accounts {

class ResetDialogs : public AccountDialogs {
public:
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(const CString& text) = 0;
};

class ResetController {
public:
    // Texts of the reset dialog (English; the dialog text table holds the other languages).
    static constexpr char kConfirm[] =
        "Are you sure you want to reset your master password? This operation cannot be undone.";
    static constexpr char kNotCreated[] =
        "Unable to create your new master password.  Please make sure you have the correct "
        "privileges on your computer or contact your computer administrator.";
    static constexpr char kNotRemoved[] =
        "Unable to remove your previous master password.  Please make sure you have the "
        "correct privileges on your computer or contact your computer administrator.";

    explicit ResetController(AccountStore& store) : m_store(store) {}

    enum class Result { NotConfirmed, NoNewUser, Done, DoneShredFailed, NotStarted };
    Result Run(ResetDialogs& dialogs);

private:
    AccountStore& m_store;
};

}  // namespace Tresora::Accounts
