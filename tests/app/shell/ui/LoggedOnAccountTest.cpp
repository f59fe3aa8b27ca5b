// The logged-on account as the main program hands it to the main window's operations: its
// master password and key-file cache are the account store's, and a change of the master
// password re-keys the secure notes and the account file of that account.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/accounts/AccountFile.h"
#include "app/accounts/AccountStore.h"
#include "app/notes/SecureNotesStore.h"
#include "app/shell/ui/LoggedOnAccount.h"
#include "core/engine/EncryptBuffer.h"
#include "core/settings/RegistrySettings.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using Tresora::Accounts::AccountStore;
namespace fs = std::filesystem;

using Account = NotesTest::TestAccount;

// The titles of the notes a store opens with account's password; "not loaded" when it does
// not open.
CString Titles(Account& account) {
    Tresora::SecureNotesStore store(account);
    store.Open();
    if (!store.loaded) return "not loaded";
    CString titles;
    for (const auto& note : store.allNotes) titles += note->title + "\n";
    return titles;
}

TEST(LoggedOnAccount, AChangeOfTheMasterPasswordReKeysTheNotesAndTheAccountFile) {
    TestSupport::TempDir dir;
    AccountStore& store = AccountStore::Instance();
    fs::create_directories(store.GetFolder());
    ASSERT_EQ(store.WriteAccountFile("old master-1", "old hint"), 0);
    store.GetCredentialCache()->Set("old master-1", "old hint");
    RegistrySettings::Instance().noteloc = dir / "notes/";
    fs::create_directories(dir / "notes");
    Account notes;
    notes.password = "old master-1";
    notes.hint = "old hint";
    notes.folder = store.GetFolder();
    {
        Tresora::SecureNotesStore saved(notes);
        saved.Open();
        saved.allNotes = {std::make_shared<Tresora::SecureNote>(1, "bank", 4, "pin 1234", "")};
        ASSERT_TRUE(saved.Save());
    }

    Tresora::UI::LoggedOnAccount account(nullptr);
    EXPECT_EQ(account.MasterPassword().Str(), "old master-1");
    EXPECT_EQ(account.MasterHint(), "old hint");
    EXPECT_EQ(account.CredentialCache(), store.GetCredentialCache());

    // A wrong old password changes nothing.
    EXPECT_FALSE(account.ChangeNotesPassword("not it", "new master-2"));
    EXPECT_EQ(Titles(notes), "bank\n");

    // The order of the change of password: the notes beside the store, the account file,
    // then the notes replace the store.
    ASSERT_TRUE(account.ChangeNotesPassword("old master-1", "new master-2"));
    ASSERT_TRUE(account.ChangeMasterPassword("new master-2", "new hint"));
    account.FinishNotesPasswordChange(true);

    EXPECT_EQ(account.MasterPassword().Str(), "new master-2");
    EXPECT_EQ(account.MasterHint(), "new hint");
    CString path = store.GetAccountFilePath(), hint;
    EXPECT_EQ(Tresora::Accounts::VerifyAccountPassword(path, "old master-1", hint), -5);
    EXPECT_EQ(Tresora::Accounts::VerifyAccountPassword(path, "new master-2", hint), 0);
    EXPECT_EQ(hint, "new hint");
    EXPECT_EQ(Titles(notes), "not loaded");
    notes.password = "new master-2";
    EXPECT_EQ(Titles(notes), "bank\n");
    // The store itself, read by the engine: it opens with the new password and no other.
    const std::string bytes = TestSupport::ReadFile(dir / (std::string("notes/") + Tresora::EncryptedNotesFileName));
    std::string plain, storedHint, name;
    EXPECT_NE(Tresora::Security::DecryptBuffer(bytes, "old master-1", plain, storedHint, name), 0);
    EXPECT_EQ(Tresora::Security::DecryptBuffer(bytes, "new master-2", plain, storedHint, name), 0);
    EXPECT_NE(plain.find("bank"), std::string::npos);
}

}  // namespace
