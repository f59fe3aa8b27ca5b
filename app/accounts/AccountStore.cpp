/*
 * Keeps the logged-on flag and the cached master password in step with the encrypted account file.
 * Passwords come in through AccountDialogs or from the caller; a new one is written to the file
 * first and cached only when that worked, so a failed write leaves the session as it was. A reset
 * gives the old account file a second name, and RemoveResetLeftover clears that name away.
 */
#include "app/accounts/AccountStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/EncryptedFileUtils.h"
#include "core/shred/CSecureDelete.h"
#include "core/shred/ShredUtils.h"
#include "platform/File.h"
#include "platform/XdgFolders.h"

namespace Tresora::Accounts {

// Built at the first call; the account folder is settled then and stays the same for the life of
// the process.
AccountStore& AccountStore::Instance() {
    static AccountStore store(DefaultAccountFolder());
    return store;
}

AccountStore::AccountStore(const CString& folder)
    : m_folder(folder), m_cache(std::make_unique<Tresora::Security::CredentialCache>(true)) {
    if (!m_folder.empty()) {
        try {
            Platform::EnsurePrivateFolder(m_folder, 0700);
        } catch (const CFileException&) {
            // Reported when the account file cannot be written or read.
        }
    }
}

AccountStore::~AccountStore() = default;

CString AccountStore::GetAccountFilePath() const {
    return m_folder + "/" + kEncryptedAccountFileName;
}

CString AccountStore::GetResetLinkPath() const {
    return m_folder + "/.T2PID0x1001.reset";
}

// Flag and cache are cleared together, so the store does not claim a logon without a password.
void AccountStore::LogOff() {
    m_loggedOn = false;
    m_cache->Clear();
}

int AccountStore::Logon(AccountDialogs& dialogs) {
    Platform::Secret password;
    if (!dialogs.RunLogon(m_folder, password)) return 4;
    // The dialog hands over only the password; the hint is read from the account file. A cancelled
    // dialog has already returned 4 with the cache untouched.
    m_cache->Set(password.View(), Tresora::Security::ReadPasswordHint(GetAccountFilePath()));
    m_loggedOn = true;
    return 3;
}

int AccountStore::WriteAccountFile(const CString& password, const CString& hint) {
    // The full qualification is needed: the plain name would find this member and hide the free
    // function.
    return Tresora::Accounts::WriteAccountFile(m_folder, password, hint, hooks);
}

bool AccountStore::CreateFirstUser(AccountDialogs& dialogs) {
    Platform::Secret password;
    CString hint;
    if (!dialogs.RunFirstUser(password, hint)) return false;
    const int r = WriteAccountFile(password.Str(), hint);
    if (r != 0) {
        dialogs.ShowMessage(kUnableToCreate);
        return false;
    }
    // Who has just made the account is logged on with its password: what the session keys
    // with it (the secure notes, the import) takes it from here on.
    m_cache->Set(password.View(), hint);
    m_loggedOn = true;
    return true;
}

bool AccountStore::AccountFileExists() const {
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // gone.
    return ::lstat(GetAccountFilePath().c_str(), &st) == 0;
}

bool AccountStore::ChangeMasterPassword(const CString& password, const CString& hint,
                                        AccountDialogs& dialogs) {
    if (WriteAccountFile(password, hint) != 0) {
        dialogs.ShowMessage(kUnableToCreate);
        return false;
    }
    // Reached only after the new file is in place, so the cached password matches the one that
    // opens it.
    m_cache->Set(password, hint);
    return true;
}

bool AccountStore::RemoveResetLeftover() {
    const CString link = GetResetLinkPath();
    struct stat st;
    if (::lstat(link.c_str(), &st) != 0) return true;
    struct stat current;
    // The same device and inode mean two names for one file. Shredding through the link would then
    // destroy the data of the live account.
    if (::lstat(GetAccountFilePath().c_str(), &current) == 0 && current.st_dev == st.st_dev &&
        current.st_ino == st.st_ino) {
        // Still the account file itself (the reset stopped before the new user): only the
        // second name goes.
        return ::unlink(link.c_str()) == 0;
    }
    CSecureDelete shredder;
    try {
        Tresora::ShredUtils::ShredFile(&shredder, link);
    } catch (const CFileException&) {
        return false;
    }
    // Success is judged by looking again: true only when the name is really gone.
    return ::lstat(link.c_str(), &st) != 0;
}

}  // namespace Tresora::Accounts
