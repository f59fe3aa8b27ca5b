// The notes store: its file, what reaches the disk, crashes, refusals and the note lists.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "app/notes/NotesDocument.h"
#include "app/notes/SecureNotesStore.h"
#include "core/engine/EncryptBuffer.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace NotesTest;
using Tresora::SecureNotesStore;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

const char kRekey[] = "T2_SecureNotes.t2n.rekey.t2p";

struct StoreTest : ::testing::Test {
    TempDir dir;
    TestAccount account;
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>();
    Tresora::Platform::ScopedPrompt scope{prompt};

    void SetUp() override { UseFolder(dir.path()); }
    std::string StorePath() const { return dir / kStore; }

    // A store saved with the given notes.
    void SaveNotes(const std::vector<Tresora::SecureNotePtr>& notes) {
        SecureNotesStore store(account);
        store.Open();
        store.allNotes = notes;
        ASSERT_TRUE(store.Save());
    }
    // Describe() of the notes a fresh store opens, or "not loaded".
    std::string Opened() {
        SecureNotesStore store(account);
        store.Open();
        return store.loaded ? Describe(store.allNotes) : "not loaded";
    }
};

TEST_F(StoreTest, SavesAndOpensTheNotes) {
    SaveNotes({Note(-5, "first", 1, "a\nb", "{\\rtf1 a}"), Note(7, "second")});
    struct stat st;
    ASSERT_EQ(lstat(StorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SecureNotesStore store(account);
    store.Open();
    ASSERT_TRUE(store.loaded);
    EXPECT_EQ(Describe(store.allNotes), "-5\t1\tfirst\n7\t4\tsecond\n");
    EXPECT_EQ(Describe(store.shownNotes), Describe(store.allNotes));
    EXPECT_EQ(store.allNotes[0]->details, "a\nb");
    EXPECT_EQ(store.allNotes[0]->detailsRTF, "{\\rtf1 a}");
    // A second Open only rebuilds the paths; after a reset it reads the file again.
    store.allNotes.push_back(Note(8, "unsaved"));
    store.Open();
    EXPECT_EQ(store.allNotes.size(), 3u);
    store.Reset();
    store.Open();
    EXPECT_EQ(store.allNotes.size(), 2u);
    // The stored name is the document's, whatever the settings that hide names say.
    std::string plain, hint, name;
    ASSERT_EQ(Tresora::Security::DecryptBuffer(ReadFile(StorePath()), account.password, plain,
                                               hint, name),
              0);
    EXPECT_EQ(name, "T2_SecureNotes.t2n");
    EXPECT_EQ(hint, "the usual");
    EXPECT_EQ(prompt->Count(), 0u);
}

// Tresora2CL opens a saved store into "T2_SecureNotes.t2n", and a store it made of such a
// file opens.
TEST_F(StoreTest, CommandLineToolReadsAndMakesStores) {
    SaveNotes({Note(1, "from the store", 3, "details")});
    RunResult d = RunProgram({TRESORA2CL, "-p" + account.password, "-d", "-file" + StorePath(), "-log:false"});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    const std::string doc = ReadFile(dir / "T2_SecureNotes.t2n");
    EXPECT_NE(doc.find("title=\"from the store\""), std::string::npos);

    WriteFile(dir / "T2_SecureNotes.t2n",
              Tresora::WriteNotesDocument({Note(2, "from the tool", 5, "x")}));
    RunResult e = RunProgram({TRESORA2CL, "-p" + account.password, "-e", "-file" + (dir / "T2_SecureNotes.t2n"),
                       "-log:false"});
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    EXPECT_EQ(Opened(), "2\t5\tfrom the tool\n");
}

// Names the notes folder and the runtime folder see during a run of fn.
std::set<std::string> NamesSeenDuring(const std::vector<std::string>& folders,
                                      const std::function<void()>& fn) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& f : folders) inotify_add_watch(fd, f.c_str(), IN_ALL_EVENTS);
    fn();
    std::set<std::string> names;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len) names.insert(ev->name);
            p += sizeof(inotify_event) + ev->len;
        }
    close(fd);
    return names;
}

TEST_F(StoreTest, NothingPlainReachesTheDisk) {
    const std::string marker = "MARKER-7c1e";
    const std::string runtime = std::string(getenv("XDG_RUNTIME_DIR"));
    std::filesystem::create_directories(runtime + "/Tresora2Pro");
    const std::vector<std::string> watched = {dir.path(), runtime, runtime + "/Tresora2Pro",
                                              TestSupport::TestRoot()};
    // The store, the notes under a new password during a change, and their temporaries.
    auto onlyStoreNames = [&](const std::set<std::string>& names) {
        for (const auto& n : names) {
            bool own = false;
            for (const std::string file : {kStore, kRekey})
                own = own || n == file ||
                      (n.rfind("." + file + ".", 0) == 0 && n.size() > 4 &&
                       n.substr(n.size() - 4) == ".tmp");
            EXPECT_TRUE(own) << n;
        }
    };
    onlyStoreNames(NamesSeenDuring(watched, [&] { SaveNotes({Note(1, marker, 1, marker)}); }));
    std::set<std::string> opened = NamesSeenDuring(watched, [&] {
        EXPECT_EQ(Opened(), "1\t1\t" + marker + "\n");
    });
    onlyStoreNames(opened);
    onlyStoreNames(NamesSeenDuring(watched, [&] {
        account.hint = "new hint";
        SecureNotesStore store(account);
        EXPECT_TRUE(store.ChangePassword(account.password, "other"));
        EXPECT_TRUE(store.FinishPasswordChange(true));
    }));
    for (const auto& e : std::filesystem::recursive_directory_iterator(TestSupport::TestRoot()))
        if (e.is_regular_file()) {
            EXPECT_EQ(ReadFile(e.path()).find(marker), std::string::npos) << e.path();
        }
    EXPECT_FALSE(std::filesystem::exists(dir / "T2_SecureNotes.t2n"));
}

TEST_F(StoreTest, LoadWritesNothing) {
    SaveNotes({Note(1, "a")});
    const std::string before = ReadFile(StorePath());
    std::set<std::string> names = NamesSeenDuring({dir.path()}, [&] { Opened(); });
    EXPECT_TRUE(names.empty() || names == std::set<std::string>{kStore});  // opened, read
    EXPECT_EQ(ReadFile(StorePath()), before);
}

// A child killed at each stage of a save, and at random moments, leaves a store that opens
// with the old notes or the new ones.
TEST_F(StoreTest, KilledSaveLeavesOldOrNewStore) {
    SaveNotes({Note(1, "old")});
    const std::string oldNotes = "1\t4\told\n", newNotes = "1\t4\told\n2\t4\tnew\n";
    auto saveInChild = [&](std::function<void(SecureNotesStore&)> arm) {
        pid_t pid = fork();
        if (pid == 0) {
            SecureNotesStore store(account);
            store.Open();
            store.allNotes.push_back(Note(2, "new"));
            arm(store);
            for (;;) store.Save();
        }
        return pid;
    };
    using Stage = SecureNotesStore::WriteStage;
    for (Stage stage : {Stage::TempWritten, Stage::Replaced}) {
        pid_t pid = saveInChild([stage](SecureNotesStore& s) {
            s.writeHook = [stage](Stage now) {
                if (now == stage) raise(SIGKILL);
            };
        });
        int status;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Opened(), stage == Stage::TempWritten ? oldNotes : newNotes);
        SaveNotes({Note(1, "old")});
    }
    std::mt19937 random(12345);
    for (int trial = 0; trial < 8; ++trial) {
        SaveNotes({Note(1, "old")});
        pid_t pid = saveInChild([](SecureNotesStore&) {});
        usleep(useconds_t(random() % 40000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = Opened();
        EXPECT_TRUE(now == oldNotes || now == newNotes) << now;
    }
}

TEST_F(StoreTest, StoreThatDidNotLoadIsNeverReplaced) {
    SaveNotes({Note(1, "precious")});
    const std::string before = ReadFile(StorePath());
    account.password = "wrong";
    SecureNotesStore store(account);
    store.Open();
    EXPECT_FALSE(store.loaded);
    store.allNotes.push_back(Note(2, "few"));
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadFile(StorePath()), before);
    // So is a damaged one, and a store file nobody has looked at.
    WriteFile(StorePath(), before.substr(0, before.size() - 20) + "damaged" + before.substr(before.size() - 13));
    account.password = "master pw";
    SecureNotesStore damaged(account);
    damaged.Open();
    EXPECT_FALSE(damaged.loaded);
    EXPECT_FALSE(damaged.Save());
    // No folder chosen yet.
    RegistrySettings::Instance().noteloc = "-";
    SecureNotesStore none(account);
    none.Open();
    EXPECT_FALSE(none.Save());
    EXPECT_EQ(prompt->Count(), 3u);  // every refusal was shown
}

TEST_F(StoreTest, ChangePasswordKeepsTheStoreUntilTheNewOneIsWhole) {
    SaveNotes({Note(1, "a")});
    const std::string before = ReadFile(StorePath());
    SecureNotesStore store(account);
    EXPECT_FALSE(store.ChangePassword("not it", "new pw"));
    EXPECT_EQ(ReadFile(StorePath()), before);
    store.writeHook = [](SecureNotesStore::WriteStage s) {
        if (s == SecureNotesStore::WriteStage::TempWritten)
            throw CFileException(CFileException::diskFull, ENOSPC, "injected");
    };
    EXPECT_FALSE(store.ChangePassword(account.password, "new pw"));
    EXPECT_EQ(ReadFile(StorePath()), before);
    store.writeHook = nullptr;
    // The account file kept the old password: the notes under the new one go.
    EXPECT_TRUE(store.ChangePassword(account.password, "new pw"));
    EXPECT_TRUE(std::filesystem::exists(dir / kRekey));
    EXPECT_EQ(ReadFile(StorePath()), before);
    EXPECT_TRUE(store.FinishPasswordChange(false));
    EXPECT_FALSE(std::filesystem::exists(dir / kRekey));
    EXPECT_EQ(ReadFile(StorePath()), before);
    // It took the new one: they replace the store.
    account.hint = "new hint";
    EXPECT_TRUE(store.ChangePassword(account.password, "new pw"));
    EXPECT_TRUE(store.FinishPasswordChange(true));
    EXPECT_FALSE(std::filesystem::exists(dir / kRekey));
    EXPECT_EQ(Opened(), "not loaded");
    account.password = "new pw";
    EXPECT_EQ(Opened(), "1\t4\ta\n");
    std::string plain, hint, name;
    Tresora::Security::DecryptBuffer(ReadFile(StorePath()), "new pw", plain, hint, name);
    EXPECT_EQ(hint, "new hint");
    // No store: nothing to re-key.
    std::filesystem::remove(StorePath());
    EXPECT_TRUE(store.ChangePassword("new pw", "newer"));
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
}

TEST_F(StoreTest, LeftoversOfAWindowsSaveAndLinks) {
    // Only the file of a failed Windows save: it opens, and the next save removes it.
    SaveNotes({Note(1, "left over")});
    std::filesystem::rename(StorePath(), dir / "T2_SecureNotes.t2nt.t2p");
    {
        SecureNotesStore store(account);
        store.Open();
        ASSERT_TRUE(store.loaded);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "T2_SecureNotes.t2nt.t2p"));
    EXPECT_EQ(Opened(), "1\t4\tleft over\n");
    // Beside a store that loads, a file of that name does not block a save.
    WriteFile(dir / "T2_SecureNotes.t2nt.t2p", "stale");
    SaveNotes({Note(2, "b")});
    EXPECT_EQ(Opened(), "2\t4\tb\n");
    std::filesystem::remove(dir / "T2_SecureNotes.t2nt.t2p");

    // A link in the store's place is not followed, and never saved over or re-keyed: the
    // refusal says it is a link.
    TempDir elsewhere;
    std::filesystem::rename(StorePath(), elsewhere / kStore);
    const std::string target = ReadFile(elsewhere / kStore);
    std::filesystem::create_symlink(elsewhere / kStore, StorePath());
    EXPECT_EQ(Opened(), "not loaded");
    {
        SecureNotesStore store(account);
        store.Open();
        store.allNotes = {Note(3, "c")};
        const size_t shown = prompt->Count();
        EXPECT_FALSE(store.Save());
        ASSERT_EQ(prompt->Count(), shown + 1);
        EXPECT_NE(prompt->Requests().back().text.find(StorePath() + " is a symbolic link"),
                  std::string::npos)
            << prompt->Requests().back().text;
        EXPECT_FALSE(store.ChangePassword(account.password, "new pw"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    EXPECT_FALSE(std::filesystem::exists(dir / kRekey));
    EXPECT_EQ(ReadFile(elsewhere / kStore), target);
}

// A change of password that stopped between its halves is settled by the next read of the
// store: the file that opens with the logon's password is the store, the other goes.
TEST_F(StoreTest, AnInterruptedChangeIsSettledByTheLogonPassword) {
    SaveNotes({Note(1, "a")});
    const std::string before = ReadFile(StorePath());
    for (const bool accountTookIt : {false, true}) {
        SCOPED_TRACE(accountTookIt);
        WriteFile(StorePath(), before);
        account.password = "master pw";
        SecureNotesStore store(account);
        ASSERT_TRUE(store.ChangePassword("master pw", "new pw"));
        const std::string pending = ReadFile(dir / kRekey);
        // The process stops here; the next logon holds the password the account file took.
        account.password = accountTookIt ? "new pw" : "master pw";
        EXPECT_EQ(Opened(), "1\t4\ta\n");
        EXPECT_FALSE(std::filesystem::exists(dir / kRekey));
        EXPECT_EQ(ReadFile(StorePath()), accountTookIt ? pending : before);
    }
}

// A store saved under the empty password (as the session that made the account once did) is
// put under the account's password the next time the store is read, or when the password
// changes first; its notes are kept. No store is ever written under an empty password.
TEST_F(StoreTest, AStoreUnderTheEmptyPasswordTakesTheAccountsPassword) {
    Tresora::Security::CipherSettings settings;
    settings.LoadDefaults();
    std::string emptyKeyed;
    ASSERT_EQ(Tresora::Security::EncryptBuffer(
                  Tresora::WriteNotesDocument({Note(1, "first session")}), "T2_SecureNotes.t2n",
                  "", "the usual", settings, emptyKeyed),
              0);
    const auto opensWith = [&](const char* password) {
        std::string plain, hint, name;
        return Tresora::Security::DecryptBuffer(ReadFile(StorePath()), password, plain, hint,
                                                name) == 0;
    };
    struct Way {
        const char* what;
        std::function<void(SecureNotesStore&)> run;
        const char* password;  // the account's password afterwards
    };
    const Way ways[] = {
        {"read", [](SecureNotesStore& s) { s.Open(); }, "master pw"},
        {"change of password",
         [](SecureNotesStore& s) {
             EXPECT_TRUE(s.ChangePassword("master pw", "new pw"));
             EXPECT_TRUE(s.FinishPasswordChange(true));
         },
         "new pw"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        WriteFile(StorePath(), emptyKeyed);
        account.password = "";
        {
            SecureNotesStore store(account);
            store.Open();
            store.allNotes.push_back(Note(2, "keyless"));
            EXPECT_FALSE(store.Save());
        }
        EXPECT_EQ(ReadFile(StorePath()), emptyKeyed);
        account.password = "master pw";
        {
            SecureNotesStore store(account);
            way.run(store);
        }
        EXPECT_FALSE(opensWith(""));
        EXPECT_TRUE(opensWith(way.password));
        account.password = way.password;
        EXPECT_EQ(Opened(), "1\t4\tfirst session\n");
        SaveNotes({Note(1, "first session"), Note(3, "later")});
        EXPECT_EQ(Opened(), "1\t4\tfirst session\n3\t4\tlater\n");
        account.password = "master pw";
    }
    EXPECT_EQ(prompt->Count(), 2u);  // the refused saves
}

TEST_F(StoreTest, ListOperations) {
    SecureNotesStore store(account);
    store.allNotes = {Note(1, "xAbCx"), Note(2, "other", 4, "abc in details"), Note(2, "twin"),
                      Note(3, "\xc3\x89T\xc3\x89 caf\xc3\x89")};
    struct {
        const char* search;
        std::string ids;
    } filters[] = {{"", "1 2 2 3 "}, {"ABC", "1 "}, {"\xc3\xa9t\xc3\xa9", "3 "}, {"CAF\xc3\x89", "3 "},
                   {"zzz", ""}};
    for (const auto& f : filters) {
        store.Filter(f.search);
        std::string ids;
        for (const auto& n : store.shownNotes) ids += std::to_string(n->id) + " ";
        EXPECT_EQ(ids, f.ids) << f.search;
    }
    store.Filter("");
    store.DeleteNote(2);
    EXPECT_EQ(Describe(store.allNotes), "1\t4\txAbCx\n2\t4\ttwin\n3\t4\t\xc3\x89T\xc3\x89 caf\xc3\x89\n");
    EXPECT_EQ(store.shownNotes.size(), 4u);
    Tresora::SecureNote changed(99, "renamed", 7, "d", "r");
    store.UpdateNote(1, changed);
    EXPECT_EQ(store.FindNote(1)->title, "renamed");
    EXPECT_EQ(store.FindNote(1)->category, 7);
    EXPECT_EQ(store.FindNote(99), nullptr);
    for (int i = 0; i < 50; ++i) {
        auto n = store.CreateNote();
        EXPECT_EQ(store.FindNote(n->id), nullptr);
        EXPECT_EQ(n->category, 4);
        store.allNotes.push_back(n);
    }
}

}  // namespace
