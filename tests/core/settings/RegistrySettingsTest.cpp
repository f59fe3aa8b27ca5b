/*
 * Checks the shared settings record against the store beneath it. Constructing the record creates
 * three values when they are missing and leaves existing ones alone, while other settings answer
 * with defaults that are not stored. Changes written directly to the store show up at the next
 * read.
 */
#include <gtest/gtest.h>

#include "core/settings/RegistrySettings.h"
#include "platform/SettingsStore.h"

using Tresora::Platform::SettingsRoot;
using Tresora::Platform::SettingsStore;
using Tresora::Platform::SettingValue;

// Each test runs in a process of its own with an empty store.
TEST(RegistrySettings, DefaultsOnAnEmptyStoreAndTheThreeValuesItCreates) {
    SettingsStore store = SettingsStore::ForCurrentUser();
    SettingValue v;
    // Must come before the first Instance() call, since constructing the record creates this
    // value.
    ASSERT_FALSE(store.Read(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", "timeout", v));
    CString before = FormatCurrentDateTime();
    RegistrySettings& s = RegistrySettings::Instance();
    EXPECT_EQ(&s, &RegistrySettings::Instance());

    for (CRegDWORD* zero : {&s.Obfuscate, &s.HideExtensions, &s.Lingo, &s.zoom, &s.dropbox,
                            &s.dropboxbusiness, &s.googledrive, &s.onedrive, &s.cloudObserve,
                            &s.showUpdates, &s.mainview, &s.CachePassword})
        EXPECT_EQ((unsigned long)*zero, 0ul) << zero->GetValueName();
    for (CRegDWORD* one : {&s.singleSignOn, &s.timeout, &s.timeouttime, &s.noteview})
        EXPECT_EQ((unsigned long)*one, 1ul) << one->GetValueName();
    EXPECT_EQ(s.GetNoteLocation(), "-");
    EXPECT_EQ(s.shredManager.read(), "-");
    EXPECT_EQ(s.shredManager.GetRoot(), HKEY_LOCAL_MACHINE);
    // With nothing stored, the backup date reads as the current time. The clock may tick between
    // the two calls, so the time taken before or the one taken now is accepted.
    CString backup = s.GetLastBackupDate();
    EXPECT_TRUE(backup == before || backup == FormatCurrentDateTime()) << backup;

    for (const char* name : {"timeouttime", "timeout", "singleSignOn"}) {
        ASSERT_TRUE(store.Read(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", name, v)) << name;
        EXPECT_EQ(v, SettingValue::Dword(1)) << name;
    }
    EXPECT_FALSE(store.Read(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", "Obfuscate", v));
}

TEST(RegistrySettings, SeesAnotherProgramsChangeAtTheNextRead) {
    RegistrySettings& s = RegistrySettings::Instance();
    SettingsStore store = SettingsStore::ForCurrentUser();
    // The key is written in capitals here and "hideextensions" in small letters below; both must
    // still be found, so names match regardless of case.
    store.Write(SettingsRoot::CurrentUser, "SOFTWARE\\TRESORA2PRO", "noteloc", SettingValue::String("/home/u/notes"));
    store.Write(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", "hideextensions", SettingValue::Dword(1));
    EXPECT_EQ(s.GetNoteLocation(), "/home/u/notes");
    EXPECT_EQ((unsigned long)s.HideExtensions, 1ul);
}

TEST(RegistrySettings, LoadingDoesNotWriteBackExistingValues) {
    SettingsStore store = SettingsStore::ForCurrentUser();
    store.Write(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", "timeout", SettingValue::Dword(0));
    // Constructing a record creates a missing timeout as 1. Here 0 is already stored and has to
    // survive.
    RegistrySettings second;  // another program's record
    SettingValue v;
    ASSERT_TRUE(store.Read(SettingsRoot::CurrentUser, "Software\\Tresora2Pro", "timeout", v));
    EXPECT_EQ(v.dword, 0u);
    EXPECT_EQ((unsigned long)second.timeout, 0ul);
}
