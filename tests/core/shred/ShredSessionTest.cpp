// The shred-session register and ShredSession: where they live, how the register is read and
// rewritten, what resuming does, and that concurrent or interrupted writers lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/settings/CRegValueBase.h"
#include "core/shred/ShredSession.h"
#include "core/shred/ShredSessionList.h"
#include "tests/core/shred/ShredTestSupport.h"
#include "platform/XdgFolders.h"

using namespace ShredTest;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {

// A register that does not exist reads as empty text, so a comparison with "" cannot tell a
// missing file from an empty one. The bytes come straight from the disk, past ShredSessionList and
// its lock.
std::string RegisterText() {
    std::string path = ShredSessionList::RegisterPath();
    return Exists(path) ? ReadFile(path) : std::string();
}

// Goes through Load, so blank lines and line endings are already gone, unlike in RegisterText. A
// failed load fails the test but still returns whatever entries the list holds.
std::vector<std::string> Registered() {
    ShredSessionList list;
    EXPECT_TRUE(list.Load(true));
    return list.GetEntries();
}

// Writes the list file without registering it; a test that needs the session in the register adds
// it itself or calls RegisteredListFile.
std::string NewListFile(const std::vector<std::string>& paths = {}) {
    CString path;
    EXPECT_TRUE(ShredSessionList::WriteListFile("T2S", paths, path));
    return path;
}

// Add puts the path at the end of the register, so the order of these calls is the order the tests
// expect back from Registered.
std::string RegisteredListFile(const std::vector<std::string>& paths = {}) {
    std::string path = NewListFile(paths);
    ShredSessionList list;
    EXPECT_TRUE(list.Add(path));
    return path;
}

// The register starts empty in every test.
class ShredSessions : public testing::Test {
protected:
    // The whole folder goes, with the register, its lock and any list files. The error code keeps
    // a folder that cannot be removed from throwing here.
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove_all(ShredSessionList::SessionFolder(), ec);
    }
};

}  // namespace

TEST_F(ShredSessions, RegisterAndListFilesLiveInThePrivateStateFolder) {
    std::string list = RegisteredListFile();
    std::string folder = Tresora::Platform::XdgStateHome() + "/tresora2pro";
    EXPECT_EQ(ShredSessionList::RegisterPath(), folder + "/shredSessions.txt");
    EXPECT_EQ(std::filesystem::path(list).parent_path().string(), folder);
    EXPECT_EQ(std::filesystem::path(list).filename().string().substr(0, 3), "T2S");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(ShredSessionList::RegisterPath()), 0600u);
    EXPECT_EQ(ModeOf(list), 0600u);
    EXPECT_EQ(RegisterText(), list + "\n");
    // The setting is read after a session has been registered and must name the same file that
    // RegisterPath returns.
    CRegString setting("SOFTWARE\\Tresora2Pro\\shredManager", "-", 1, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(setting.read(), ShredSessionList::RegisterPath());
}

TEST_F(ShredSessions, OnlyListFilesOfTheStateFolderAreAccepted) {
    TempDir dir;
    std::string folder = ShredSessionList::SessionFolder();
    std::string good = NewListFile();
    // The copy outside has a well-formed list file name, so its folder is the one reason left to
    // refuse it.
    std::string outside = dir / std::filesystem::path(good).filename().string();
    TestSupport::WriteFile(outside, "");
    TestSupport::WriteFile(folder + "/notes.txt", "");
    // The link has a well-formed name in the right folder and points to an existing file, so being
    // a link is what rules it out.
    std::filesystem::create_symlink(outside, folder + "/T2S0123456789ab.tmp");
    struct Case { std::string path; bool accepted; };
    // The path with ".." leads to the very file that the first case accepts and is still refused:
    // a list file has to be named directly in the state folder.
    const Case cases[] = {
        {good, true},
        {outside, false},
        {folder + "/notes.txt", false},
        {ShredSessionList::RegisterPath(), false},
        {folder + "/T2S0123456789ab.tmp", false},  // a link
        {folder + "/../tresora2pro/" + std::filesystem::path(good).filename().string(), false},
        {folder + "/T2S000000000000.tmp", false},  // missing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShredSessionList::IsSessionListFile(c.path), c.accepted) << c.path;
        ShredSessionList list;
        EXPECT_EQ(list.Add(c.path), c.accepted) << c.path;
    }
    // The refused paths left no line behind; one good Add among six refusals gives one entry.
    EXPECT_EQ(Registered(), std::vector<std::string>{good});
}

TEST_F(ShredSessions, BlankLinesAndCarriageReturnsAreSkipped) {
    std::string a = NewListFile(), b = NewListFile(), c = NewListFile();
    // The register mixes a CRLF ending, blank lines, a line of spaces and a last line without a
    // newline. Three paths must come out of it.
    TestSupport::WriteFile(ShredSessionList::RegisterPath(),
                           a + "\r\n\r\n\n" + b + "\n   \n" + c);
    ShredSessionList list;
    ASSERT_TRUE(list.Load(true));
    EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{a, b, c}));
    // Saves the same object that was loaded, since its entries are what gets written: one path per
    // line, each ended by a plain newline, the last one too.
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(RegisterText(), a + "\n" + b + "\n" + c + "\n");
}

TEST_F(ShredSessions, RemoveDropsTheFirstEqualEntryAndItsListFile) {
    std::string a = RegisteredListFile(), b = RegisteredListFile(), c = RegisteredListFile();
    ShredSessionList list;
    // This list was never loaded, so Remove has to work from the register on disk. Taking the
    // middle of three entries also shows that the others keep their order.
    EXPECT_TRUE(list.Remove(b));
    EXPECT_EQ(Registered(), (std::vector<std::string>{a, c}));
    EXPECT_FALSE(Exists(b));
    EXPECT_TRUE(Exists(a) && Exists(c));

    std::string before = RegisterText();
    EXPECT_FALSE(list.Remove(b)) << "not registered";
    EXPECT_FALSE(list.Remove("/etc/passwd"));
    EXPECT_EQ(RegisterText(), before);
}

TEST_F(ShredSessions, ResumeWithAnEmptyRegisterLeavesItAsItIs) {
    TestSupport::WriteFile(ShredSessionList::RegisterPath(), "");
    struct stat before;
    stat(ShredSessionList::RegisterPath().c_str(), &before);
    ShredSessionList().ResumePending();
    struct stat after;
    stat(ShredSessionList::RegisterPath().c_str(), &after);
    // The register is rewritten by renaming a new file over it, which would change the inode. An
    // equal inode therefore shows that no rewrite took place, which equal text alone would not.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(RegisterText(), "");
}

TEST_F(ShredSessions, ResumeFinishesAndDropsSessionsWhoseFilesAreAllGone) {
    TempDir dir;
    MakeFile(dir / "one", 700000);
    MakeFile(dir / "two", 0);
    MakeFile(dir / "target", 100, 't');
    std::filesystem::create_symlink(dir / "target", dir / "link");
    MakeFile(dir / "relative", 50, 'r');
    // Eight entries end up registered. The three empty lists and "done" are finished and dropped;
    // the link, the vanished list, the relative path and the foreign list stay, in their old
    // order.
    std::string empty1 = RegisteredListFile(), empty2 = RegisteredListFile(),
                empty3 = RegisteredListFile();
    std::string done = RegisteredListFile({dir / "one", dir / "two", dir / "gone-already"});
    std::string withLink = RegisteredListFile({dir / "link"});
    std::string vanished = RegisteredListFile();
    // The register still names this list file after it is gone. Resuming cannot tell what it held,
    // so the entry stays, and it adds nothing to the error count.
    unlink(vanished.c_str());
    std::string relative = NewListFile();
    TestSupport::WriteFile(relative, "relative\n");
    ShredSessionList().Add(relative);
    // A list file outside the folder is never read, whatever it names.
    std::string foreign = dir / "T2S00000000abcd.tmp";
    TestSupport::WriteFile(foreign, dir / "one-more\n");
    MakeFile(dir / "one-more", 10);
    // Appended by hand because Add refuses a list file outside the state folder. Load still
    // returns the line, so the refusal to read the file has to happen during the resume.
    TestSupport::WriteFile(ShredSessionList::RegisterPath(), RegisterText() + foreign + "\n");

    CapturedErrors errors;
    ShredSessionList().ResumePending();

    EXPECT_EQ(Registered(), (std::vector<std::string>{withLink, vanished, relative, foreign}));
    for (const std::string& f : {empty1, empty2, empty3, done}) EXPECT_FALSE(Exists(f)) << f;
    EXPECT_TRUE(Exists(withLink) && Exists(relative));
    EXPECT_FALSE(Exists(dir / "one") || Exists(dir / "two"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFile(dir / "target"), std::string(100, 't'));
    EXPECT_EQ(ReadFile(dir / "one-more"), std::string(10, 'x'));
    EXPECT_EQ(ReadFile(foreign), dir / "one-more\n");
    EXPECT_EQ(errors.Count(), 2u) << "the link and the relative path";
}

TEST_F(ShredSessions, ResumeCatchesEveryError) {
    TempDir dir;
    TestSupport::WriteFile(dir / "not-a-folder", "");
    // XDG_STATE_HOME must be set when the tests run: building a std::string from the null pointer
    // getenv would return is undefined.
    std::string saved = getenv("XDG_STATE_HOME");
    // A regular file as the state home means no folder can be made below it, not even by root, so
    // every step that needs the session folder fails.
    setenv("XDG_STATE_HOME", (dir / "not-a-folder").c_str(), 1);
    {
        ShredSessionList list;
        EXPECT_NO_THROW(list.ResumePending());
        EXPECT_FALSE(list.Load(true));
        EXPECT_FALSE(list.Save());
        CapturedErrors errors;
        ShredSession session(false);
        EXPECT_TRUE(session.GetListFilePath().empty());
        EXPECT_EQ(errors.Count(), 1u);
        EXPECT_FALSE(session.Run(false));
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so this line is
    // reached and later tests get their state folder back.
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

// Covers the text of the report: the path that failed and the system's reason for it, for the
// register's operations and then for writing a list file.
TEST_F(ShredSessions, FailuresReachTheErrorSinkWithTheirReason) {
    // A folder where the lock file belongs: no register operation can take the lock.
    const std::string list = NewListFile();
    const std::string lockPath = ShredSessionList::SessionFolder() + "/shredSessions.lock";
    // Opening a folder for writing fails with EISDIR for root as well, which taking permissions
    // away would not achieve.
    ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0);
    const std::string reason = strerror(EISDIR);
    const struct {
        const char* what;
        std::function<bool()> run;
    } operations[] = {
        {"load", [] { return ShredSessionList().Load(true); }},
        {"save", [] { return ShredSessionList().Save(); }},
        {"add", [&] { return ShredSessionList().Add(list); }},
        {"remove", [&] { return ShredSessionList().Remove(list); }},
        {"resume", [] {
             // ResumePending returns nothing, so the lambda returns false to fit the common check;
             // for this entry the captured message is the real test.
             ShredSessionList().ResumePending();
             return false;
         }},
    };
    for (const auto& op : operations) {
        CapturedErrors errors;
        EXPECT_FALSE(op.run()) << op.what;
        EXPECT_TRUE(errors.AnyMentions("An error occured while processing file: " + lockPath + "\n" +
                                       reason + "\n"))
            << op.what;
    }
    rmdir(lockPath.c_str());

    // A list file that cannot be created says why, with the folder it was meant for.
    TempDir dir;
    TestSupport::WriteFile(dir / "not-a-folder", "");
    std::string saved = getenv("XDG_STATE_HOME");
    setenv("XDG_STATE_HOME", (dir / "not-a-folder").c_str(), 1);
    {
        CapturedErrors errors;
        CString created;
        EXPECT_FALSE(ShredSessionList::WriteListFile("T2S", {dir / "x"}, created));
        EXPECT_TRUE(errors.AnyMentions(strerror(ENOTDIR))) << testing::PrintToString(errors.Messages());
    }
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
    // So does a name that cannot stand on one line of a list.
    CapturedErrors errors;
    CString created;
    // A list holds one path per line. Written as it is, this name would be read back as two paths,
    // one ending in "two" and one reading "lines", neither of them the file meant.
    EXPECT_FALSE(ShredSessionList::WriteListFile("T2S", {dir / "two\nlines"}, created));
    EXPECT_TRUE(errors.AnyMentions("line break")) << testing::PrintToString(errors.Messages());
}

TEST_F(ShredSessions, SessionRegistersAnEmptyListAndTakesNoFiles) {
    TempDir dir;
    MakeFile(dir / "f", 10);
    ShredSession session(false);
    std::string list = session.GetListFilePath();
    EXPECT_TRUE(ShredSessionList::IsSessionListFile(list));
    EXPECT_EQ(ReadFile(list), "");
    EXPECT_EQ(Registered(), std::vector<std::string>{list});
    EXPECT_FALSE(session.AddFile(dir / "f"));
    EXPECT_FALSE(session.AddFile(""));
    EXPECT_EQ(ReadFile(list), "");
    EXPECT_TRUE(Exists(dir / "f")) << "AddFile shreds nothing";

    // Run(true) succeeds but leaves the entry and its list file in place. The list is empty, so
    // the next resume has nothing to shred and drops both.
    EXPECT_TRUE(session.Run(true));
    EXPECT_EQ(Registered(), std::vector<std::string>{list}) << "stays until the next resume";
    ShredSessionList().ResumePending();
    EXPECT_TRUE(Registered().empty());
    EXPECT_FALSE(Exists(list));
}

TEST_F(ShredSessions, RunWithoutT2CleanerBesideTheProgramDropsTheSession) {
    ShredSession session(false);
    // An ASSERT, because with a cleaner present Run(false) would have a program to start and the
    // checks below would mean nothing.
    ASSERT_FALSE(Exists(session.GetCleanerPath())) << "this test program has no T2Cleaner beside it";
    EXPECT_EQ(std::filesystem::path(session.GetCleanerPath()).filename(), "T2Cleaner");
    EXPECT_FALSE(session.Run(false));
    EXPECT_TRUE(Registered().empty());
    EXPECT_FALSE(Exists(session.GetListFilePath()));
}

TEST(ShredSession, ModuleFolderIsTheFolderOfThisProgram) {
    std::string folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Both sides are made canonical so that links in the path and the trailing slash do not
    // matter.
    EXPECT_EQ(std::filesystem::canonical(folder),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST_F(ShredSessions, ConcurrentThreadsAndProcessesLoseNoSession) {
    TempDir dir;
    const int kThreads = 6, kProcesses = 3, kEach = 12;
    // Each worker makes sessions and drops every second one again.
    auto work = [](std::vector<std::string>& kept) -> bool {
        std::vector<std::string> mine;
        // The ShredSession is a temporary, gone at the end of the statement; its registration
        // outlives it. All twelve exist before the first removal, so additions and removals of
        // different workers overlap.
        for (int i = 0; i < kEach; ++i) mine.push_back(ShredSession(false).GetListFilePath());
        bool ok = true;
        for (int i = 0; i < kEach; ++i) {
            if (mine[i].empty()) ok = false;
            else if (i % 2) ok = ShredSessionList().Remove(mine[i]) && ok;
            else kept.push_back(mine[i]);
        }
        return ok;
    };
    ShredSessionList().Add(NewListFile());  // the register exists before the race starts
    std::vector<std::string> expected = Registered();

    std::vector<pid_t> children;
    // The children are forked before any thread starts. A fork copies only the calling thread, so
    // a mutex held by another thread at that moment would stay locked in the child for good.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<std::string> kept;
            bool ok = work(kept);
            // A child's vector lives in its own memory, so it hands the kept paths over in a file
            // named after its number.
            std::ofstream out(dir / ("kept" + std::to_string(p)));
            for (const std::string& k : kept) out << k << "\n";
            // Closed before the stream is tested, so that a failure while flushing also reaches
            // the exit code.
            out.close();
            // _exit skips the exit handlers and the flush of stdio buffers inherited from the
            // parent, which could otherwise print the parent's output twice.
            _exit(ok && out ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::vector<std::vector<std::string>> kept(kThreads);
    // Chars rather than bools: vector<bool> packs its elements into shared words, and threads
    // setting neighbouring ones would race.
    std::vector<char> ok(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { ok[t] = work(kept[t]); });
    for (std::thread& t : threads) t.join();
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(ok[t]);
        expected.insert(expected.end(), kept[t].begin(), kept[t].end());
    }
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir / ("kept" + std::to_string(p)));
        for (std::string line; std::getline(in, line);) expected.push_back(line);
    }
    std::vector<std::string> registered = Registered();
    // The workers interleave differently on every run, so the comparison is of contents, not of
    // order.
    std::sort(registered.begin(), registered.end());
    std::sort(expected.begin(), expected.end());
    // Each worker keeps the sessions with even index, 6 of 12. Nine workers keep 54, and the one
    // registered before the race makes 55.
    EXPECT_EQ(expected.size(), size_t(1 + (kThreads + kProcesses) * kEach / 2));
    EXPECT_EQ(registered, expected);
}

namespace {
// The hook runs once the new register is written but before it is renamed into place. SIGKILL
// cannot be caught, so no destructor or handler gets to tidy up.
class KilledBeforeCommit : public ShredSessionList {
protected:
    void BeforeRegisterCommit() override { raise(SIGKILL); }
};
}  // namespace

TEST_F(ShredSessions, KillBetweenWriteAndRenameKeepsTheOldRegister) {
    RegisteredListFile();
    RegisteredListFile();
    std::string before = RegisterText();
    std::string third = NewListFile();
    pid_t pid = fork();
    if (pid == 0) {
        KilledBeforeCommit().Add(third);
        // Reached only if Add returns without calling the hook; the parent then sees a normal exit
        // and its check for SIGKILL fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed before the rename";
    EXPECT_EQ(RegisterText(), before);
    // The lock went with the process: the register takes the session now.
    EXPECT_TRUE(ShredSessionList().Add(third));
    // The third path appears exactly once, after the old entries, so whatever the killed process
    // had written did not get in the way of this Add.
    EXPECT_EQ(RegisterText(), before + third + "\n");
}
