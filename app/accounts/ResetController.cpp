/*
 * Replaces the master password by creating a new first user while a second name holds on to the
 * old account file. Each step that fails shows a message and ends the run with its own result.
 */
#include "app/accounts/ResetController.h"

#include <errno.h>
#include <unistd.h>

#include "app/accounts/DialogTextTable.h"
#include "core/settings/RegistrySettings.h"

namespace Tresora::Accounts {

int ResetController::CurrentLanguage() { return int(RegistrySettings::Instance().Lingo.read()); }

CString ResetController::Text(TextKey key) const {
    return DialogTextTable::Instance().GetText(m_language, key);
}

ResetController::Result ResetController::Run(ResetDialogs& dialogs) {
    if (!dialogs.AskYesNo(Text(kConfirm))) return Result::NotConfirmed;
    // A second name left by an earlier reset would hold a file no one needs.
    if (!m_store.RemoveResetLeftover()) {
        dialogs.ShowMessage(Text(kNotRemoved));
        return Result::NotStarted;
    }
    const CString link = m_store.GetResetLinkPath();
    const bool hadFile = m_store.AccountFileExists();
    // A hard link keeps the old contents reachable should the account file's own name be replaced.
    // link fails if the name exists, hence the removal above.
    if (hadFile && ::link(m_store.GetAccountFilePath().c_str(), link.c_str()) != 0) {
        dialogs.ShowMessage(Text(kNotRemoved));
        return Result::NotStarted;
    }
    m_store.hooks.Step("reset link made");
    auto& settings = RegistrySettings::Instance();
    const unsigned long singleSignOn = settings.singleSignOn;
    // 0 preselects "several passwords" in the settings that follow the first user.
    settings.singleSignOn = 0;
    if (!m_store.CreateFirstUser(dialogs)) {
        // Puts back the setting saved before the attempt, then drops the extra name.
        settings.singleSignOn = singleSignOn;
        if (hadFile) ::unlink(link.c_str());
        dialogs.ShowMessage(Text(kNotCreated));
        return Result::NoNewUser;
    }
    m_store.hooks.Step("new user written");
    // The new user exists by now, so a failure here is reported without undoing it.
    if (!m_store.RemoveResetLeftover()) {
        dialogs.ShowMessage(Text(kNotRemoved));
        return Result::DoneShredFailed;
    }
    return Result::Done;
}

}  // namespace Tresora::Accounts
