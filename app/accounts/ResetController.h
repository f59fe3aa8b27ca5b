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
    // The keys of the reset's texts in the dialog text table.
    enum TextKey { kHeading = 15, kExplanation = 16, kWarning = 17, kConfirm = 18,
                   kNotCreated = 19, kNotRemoved = 20 };
    // The language of the "Lingo" setting as it is now.
    static int CurrentLanguage();

    // Every text and message in language (the first user may change "Lingo" on the way).
    explicit ResetController(AccountStore& store, int language = CurrentLanguage())
        : m_store(store), m_language(language) {}
    CString Text(TextKey key) const;

    enum class Result { NotConfirmed, NoNewUser, Done, DoneShredFailed, NotStarted };
    Result Run(ResetDialogs& dialogs);

private:
    AccountStore& m_store;
    int m_language;
};

}  // namespace Tresora::Accounts
