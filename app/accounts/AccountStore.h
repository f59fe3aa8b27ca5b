#pragma once
// The logon state of the main program: the account folder, the master password of the
// logged-on user (protected in memory) and its hint, and the account file that proves it.
// Windows are reached only through AccountDialogs, so a test drives every path.
#include <memory>

#include "app/accounts/AccountFile.h"
#include "core/protect/CredentialCache.h"
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::Accounts {

class AccountDialogs {
public:
    virtual ~AccountDialogs() = default;
    // The logon dialog; true with the accepted password when it ended with OK.
    virtual bool RunLogon(const CString& accountFolder, Platform::Secret& password) = 0;
    // The first-user dialog (and what follows it); true with password and hint on OK.
    virtual bool RunFirstUser(Platform::Secret& password, CString& hint) = 0;
    // A message with an OK button.
    virtual void ShowMessage(const CString& text) = 0;
};

class AccountStore {
public:
    static constexpr char kUnableToCreate[] = "Unable to create database password";

    // The process's store, on the default account folder.
    static AccountStore& Instance();
    explicit AccountStore(const CString& folder);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    CString GetFolder() const { return m_folder; }
    CString GetAccountFilePath() const;
    Tresora::Security::CredentialCache* GetCredentialCache() { return m_cache.get(); }
    Platform::Secret GetPassword() const { return m_cache->GetPassword(); }
    CString GetHint() const { return m_cache->GetHint(); }
    bool IsLoggedOn() const { return m_loggedOn; }
    // The library lock: the password is forgotten until the next logon.
    void LogOff();

    // 3 logged on (password and hint cached), 4 cancelled (nothing cached).
    int Logon(AccountDialogs& dialogs);
    // Runs the first-user dialog, writes the account file and only then caches the password:
    // the new user is then logged on, as after Logon.
    bool CreateFirstUser(AccountDialogs& dialogs);
    bool AccountFileExists() const;
    // The new account file first; the old file and the cached password stay when it fails
    // (the message "Unable to create database password" is shown).
    bool ChangeMasterPassword(const CString& password, const CString& hint,
                              AccountDialogs& dialogs);
    // Writes the account file for password and hint: 0 or the engine's code.
    int WriteAccountFile(const CString& password, const CString& hint);

    // The old account file's second name while a reset runs.
    CString GetResetLinkPath() const;
    // Shreds a second name left by a reset that did not finish. True when none remains.
    bool RemoveResetLeftover();

    AccountHooks hooks;

private:
    CString m_folder;
    bool m_loggedOn = false;
    std::unique_ptr<Tresora::Security::CredentialCache> m_cache;
};

}  // namespace Tresora::Accounts
