/*
 * Checks the settings store, which keeps named values under a root and a key in a text file that
 * people may also edit by hand. The tests write through one SettingsStore and read back through
 * Read or straight from the file, to pin down both the answers and the exact text on disk. Other
 * tests fork, because separate processes share a store through its file alone. Most stores live in
 * a temporary folder of their own; the first test uses the current user's location, which must lie
 * below the test root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"
#include "platform/XdgFolders.h"

using namespace Tresora::Platform;

namespace {
const SettingsRoot HKCU = SettingsRoot::CurrentUser;
}

TEST(SettingsStore, LivesInPrivateConfigFolderWithPrivateFile) {
    SettingsStore store = SettingsStore::ForCurrentUser();
    ASSERT_TRUE(store.Write(HKCU, "Software\\Tresora2Pro", "cipher", SettingValue::Dword(0)));
    EXPECT_EQ(store.FilePath(), XdgConfigHome() + "/tresora2pro/settings");
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(store.FilePath().rfind(TestSupport::TestRoot(), 0), 0u) << "must not touch the real home";
    struct stat st;
    ASSERT_EQ(stat((XdgConfigHome() + "/tresora2pro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(store.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(SettingsStore, NamesCompareIgnoringCaseAndKeepTheirSpelling) {
    TestSupport::TempDir dir;
    SettingsStore store(dir.path());
    ASSERT_TRUE(store.Write(HKCU, "Software\\Tresora2Pro", "noteLoc", SettingValue::String("x")));
    SettingValue v;
    ASSERT_TRUE(store.Read(HKCU, "SOFTWARE\\tresora2pro", "NOTELOC", v));
    EXPECT_EQ(v, SettingValue::String("x"));
    // A third spelling must reach the same value. The file keeps the spelling of the first write,
    // so "noteLoc" stays and "noteloc" does not appear.
    ASSERT_TRUE(store.Write(HKCU, "software\\TRESORA2PRO", "noteloc", SettingValue::String("y")));
    std::string text = TestSupport::ReadFile(store.FilePath());
    EXPECT_NE(text.find("\"noteLoc\""), std::string::npos);
    EXPECT_EQ(text.find("\"noteloc\""), std::string::npos);
    // The other root is another value.
    EXPECT_FALSE(store.Read(SettingsRoot::LocalMachine, "Software\\Tresora2Pro", "noteloc", v));
}

TEST(SettingsStore, TextsOfAnyLengthAndCharacterRoundTrip) {
    TestSupport::TempDir dir;
    SettingsStore store(dir.path());
    // Covers an empty text, one far longer than usual, quotes, backslashes, line breaks and an
    // embedded zero byte. The last one needs its length of 6 given, or the string would stop at
    // the zero.
    const std::vector<std::string> texts = {
        "", "-", std::string(5000, 'p') + "/folder", "quote \" back \\ slash", "line\nbreak\ttab\r",
        "[HKEY_CURRENT_USER\\fake]", "\"x\"=dword:00000001", "grüße", std::string("nul\0in", 6)};
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(store.Write(HKCU, "K", "v" + std::to_string(i), SettingValue::String(texts[i])));
    for (size_t i = 0; i < texts.size(); ++i) {
        SettingValue v;
        ASSERT_TRUE(store.Read(HKCU, "K", "v" + std::to_string(i), v)) << i;
        EXPECT_EQ(v, SettingValue::String(texts[i])) << i;
    }
    // A text that looks like a section or a value line stays a text.
    SettingValue v;
    // Written without escaping, the two lookalike texts could be taken for a section "fake" and a
    // value "x" in it.
    EXPECT_FALSE(store.Read(HKCU, "fake", "x", v));
}

TEST(SettingsStore, DeleteRemovesOnlyThatValue) {
    TestSupport::TempDir dir;
    SettingsStore store(dir.path());
    ASSERT_TRUE(store.Write(HKCU, "K", "a", SettingValue::Dword(1)));
    ASSERT_TRUE(store.Write(HKCU, "K", "b", SettingValue::Dword(2)));
    // Deletes with the other case in both key and name, so matching must ignore case here as well.
    ASSERT_TRUE(store.Delete(HKCU, "k", "A"));
    SettingValue v;
    EXPECT_FALSE(store.Read(HKCU, "K", "a", v));
    ASSERT_TRUE(store.Read(HKCU, "K", "b", v));
    EXPECT_EQ(v.dword, 2u);
}

TEST(SettingsStore, ConcurrentWritersInSeveralProcessesLoseNothing) {
    TestSupport::TempDir dir;
    const int kProcesses = 8, kWrites = 25;
    std::vector<pid_t> children;
    // Eight processes write 25 values each, all into one file. If a writer saved over another's
    // work from an outdated copy, some of the 200 names would be absent at the end.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Opened after the fork, so no child shares a store object or its open files with
            // another.
            SettingsStore store(dir.path());
            for (int i = 0; i < kWrites; ++i) {
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                // The value encodes its writer: process 3, write 7 stores 3007, so a mix-up
                // between names is noticed as well as a loss.
                if (!store.Write(HKCU, "Software\\Tresora2Pro", name, SettingValue::Dword(uint32_t(p * 1000 + i))))
                    _exit(1);
            }
            // _exit ends the child at once, without the destructors and exit handlers it
            // inherited. A normal return would carry on with the parent's test run in the child.
            _exit(0);
        }
        children.push_back(pid);
    }
    // Waits for every writer before reading, and a child that failed a write shows up here through
    // its exit code 1.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsStore store(dir.path());
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i) {
            SettingValue v;
            ASSERT_TRUE(store.Read(HKCU, "software\\tresora2pro", "P" + std::to_string(p) + "_" + std::to_string(i), v));
            EXPECT_EQ(v.dword, uint32_t(p * 1000 + i));
        }
}

// The parent's store has already handled the value 1 before the fork, so the last read fails the
// test if it answers from what the store remembers instead of from the changed file.
TEST(SettingsStore, AWriteInOneProcessIsSeenByTheNextReadInAnother) {
    TestSupport::TempDir dir;
    SettingsStore store(dir.path());
    ASSERT_TRUE(store.Write(HKCU, "K", "shared", SettingValue::Dword(1)));
    pid_t pid = fork();
    if (pid == 0) {
        SettingsStore child(dir.path());
        _exit(child.Write(HKCU, "K", "shared", SettingValue::Dword(2)) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SettingValue v;
    ASSERT_TRUE(store.Read(HKCU, "K", "shared", v));
    EXPECT_EQ(v.dword, 2u);
}

namespace {
// Runs in the unprivileged child, where the result can only travel back as a number: 10 means the
// value could not be read beforehand, 11 that the write claimed success, 12 that the value was
// gone or changed afterwards, and 0 that the failure was reported and harmless.
int WriteIntoReadOnlyStore(void* arg) {
    SettingsStore store(*static_cast<std::string*>(arg));
    SettingValue before;
    if (!store.Read(SettingsRoot::CurrentUser, "K", "v", before)) return 10;
    if (store.Write(SettingsRoot::CurrentUser, "K", "v", SettingValue::Dword(99))) return 11;
    SettingValue after;
    if (!store.Read(SettingsRoot::CurrentUser, "K", "v", after) || !(after == before)) return 12;
    return 0;
}
}  // namespace

TEST(SettingsStore, AFailedWriteIsReportedAndChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TestSupport::TempDir dir;
    std::string folder = dir / "store";
    SettingsStore store(folder);
    ASSERT_TRUE(store.Write(HKCU, "K", "v", SettingValue::Dword(7)));
    // The store belongs to another user here: the unprivileged child may read, not write.
    chmod(folder.c_str(), 0755);
    chmod(store.FilePath().c_str(), 0644);
    // The child must also be able to pass through the parent folder, or it would fail at the first
    // read with 10.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(TestSupport::RunAsUnprivileged(WriteIntoReadOnlyStore, &folder), 0);
}

TEST(SettingsStore, HandEditedFilesKeepWhatTheStoreDoesNotUnderstand) {
    TestSupport::TempDir dir;
    SettingsStore store(dir.path());
    ASSERT_TRUE(store.Write(HKCU, "K", "made", SettingValue::Dword(1)));  // creates the folder
    // Windows line ends, and lines of every kind the parser rejects, among good ones.
    const std::string lines[] = {
        "# edited in Notepad\r",
        "[HKEY_CURRENT_USER\\Software\\Tresora2Pro]\r",
        "\"ShredPasses\"=dword:00000003\r",
        "ShredPasses=4\r",                        // no quotes
        "\"cipher\"=dword:12\r",                  // not eight digits
        "\"noteloc\"=\"/home/me/notes\"\r",
        "\"broken\"=\"no end\r",                  // unterminated text
        "\r",
        "[HKEY_USERS\\Other]\r",                  // an unknown root
        "\"other\"=dword:00000001\r",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tresora2Pro]\r",
        "\"shredManager\"=\"-\"\r",
        "no section at all\r",
    };
    std::string original;
    // Each entry already ends in \r, so adding \n gives the Windows line end.
    for (const std::string& l : lines) original += l + "\n";
    TestSupport::WriteFile(store.FilePath(), original);

    // Capturing starts before the first read, because reading is what reports the lines that are
    // not understood.
    testing::internal::CaptureStderr();
    SettingValue v;
    ASSERT_TRUE(store.Read(HKCU, "Software\\Tresora2Pro", "ShredPasses", v));
    EXPECT_EQ(v, SettingValue::Dword(3));
    ASSERT_TRUE(store.Read(HKCU, "Software\\Tresora2Pro", "noteloc", v));
    EXPECT_EQ(v, SettingValue::String("/home/me/notes"));
    ASSERT_TRUE(store.Read(SettingsRoot::LocalMachine, "Software\\Tresora2Pro", "shredManager", v));
    EXPECT_EQ(v, SettingValue::String("-"));
    // The rejected "cipher" line counts as no value at all; its 12 is not accepted as a number.
    EXPECT_FALSE(store.Read(HKCU, "Software\\Tresora2Pro", "cipher", v));
    std::string reported = testing::internal::GetCapturedStderr();
    for (int number : {4, 5, 7, 9, 10, 13})
        EXPECT_NE(reported.find("Settings file " + store.FilePath() + ", line " +
                                std::to_string(number) + ": not understood"),
                  std::string::npos)
            << number << "\n" << reported;
    for (int number : {1, 2, 3, 6, 8, 11, 12})
        EXPECT_EQ(reported.find(", line " + std::to_string(number) + ":"), std::string::npos)
            << number << "\n" << reported;
    EXPECT_EQ(reported.find("/home/me/notes"), std::string::npos) << "no value is shown";

    // A write changes its own line and nothing else; a new value joins its section.
    ASSERT_TRUE(store.Write(HKCU, "software\\tresora2pro", "shredpasses", SettingValue::Dword(5)));
    ASSERT_TRUE(store.Write(HKCU, "Software\\Tresora2Pro", "hint", SettingValue::String("h")));
    ASSERT_TRUE(store.Delete(SettingsRoot::LocalMachine, "Software\\Tresora2Pro", "shredManager"));
    std::string expected;
    // Builds the expected file from the original: the deleted line goes while its section header
    // stays, the changed value keeps its old spelling, and "hint" lands after the last non-blank
    // line of its section, before the blank one. Rejected lines are carried over as they are, and
    // new or changed lines take the \r\n ending.
    for (const std::string& l : lines) {
        if (l == "\"shredManager\"=\"-\"\r") continue;
        if (l == "\"ShredPasses\"=dword:00000003\r") expected += "\"ShredPasses\"=dword:00000005\r\n";
        else expected += l + "\n";
        if (l == "\"broken\"=\"no end\r") expected += "\"hint\"=\"h\"\r\n";
    }
    EXPECT_EQ(TestSupport::ReadFile(store.FilePath()), expected);
    ASSERT_TRUE(store.Read(HKCU, "Software\\Tresora2Pro", "ShredPasses", v));
    EXPECT_EQ(v, SettingValue::Dword(5));
}
