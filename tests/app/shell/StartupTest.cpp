// The start-up decisions over fake seams, and the windowed run's lock between processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/NamedMutex.h"
#include "platform/Prompt.h"
#include "core/settings/CRegValueBase.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/StartupController.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Shell;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;

namespace {

// The default answers describe a first run that succeeds, with a file that is neither locked nor
// encrypted. Each call is noted before its answer is given, so refused steps appear in calls too.
struct FakeSeams : StartupSeams {
    bool lockFree = true, gateOk = true, locked = false, encrypted = false, opened = true;
    std::vector<std::string> calls;
    bool AcquireInstanceLock() override { calls.push_back("lock"); return lockFree; }
    // An empty text means that nothing is wrong with the lock itself, so a refused lock is taken
    // as another run. LockSeams below returns a real problem and so reaches CannotStart.
    CString InstanceLockProblem() override { return CString(); }
    bool RunLogonGate() override { calls.push_back("gate"); return gateOk; }
    bool IsFileLocked(const CString& p) override { calls.push_back("locked?" + p); return locked; }
    bool IsEncryptedFile(const CString& p) override { calls.push_back("encrypted?" + p); return encrypted; }
    bool OpenEncryptedFile(const CString& p) override {
        calls.push_back("open " + p);
        return opened;
    }
    void ShowHelpTopic(int t) override { calls.push_back("help " + std::to_string(t)); }
};

// The default of 1 makes a missing value read as "still to be asked"; 0 means that the Getting
// Started question is done.
unsigned long QuickStart() { return CRegDWORD(QuickStartRegistryValue, 1, 1).read(); }
void ResetQuickStart(unsigned long v) { CRegDWORD q(QuickStartRegistryValue, 1, 1); q = v; }

TEST(CommandLine, OnlyADashMarksAFlagAndTheFileIsMadeAbsolute) {
    const std::string cwd = std::filesystem::current_path().string();
    // The rows fix the less obvious rules: "-UnitTest" is matched with its exact case and does not
    // count after "-x". Empty arguments and a lone dash are passed over, the first other argument
    // is the file, and later ones are ignored. "/abs/./a/../x.t2p" is reduced to "/abs/x.t2p".
    struct Case {
        std::vector<CString> args;
        CString file;
        bool unitTest;
    } cases[] = {
        {{}, "", false},
        {{"-UnitTest"}, "", true},
        {{"-unittest"}, "", false},
        {{"-x", "-UnitTest"}, "", false},
        {{"/abs/x.t2p"}, "/abs/x.t2p", false},
        {{"/abs/./a/../x.t2p", "second"}, "/abs/x.t2p", false},
        {{"rel.t2p"}, cwd + "/rel.t2p", false},
        {{"-UnitTest", "my file.t2p"}, cwd + "/my file.t2p", true},
        {{"", "-", "f"}, cwd + "/f", false},
    };
    for (const Case& c : cases) {
        CommandLine line = CommandLine::Parse(c.args);
        EXPECT_EQ(line.fileName, c.file);
        // The failure message names the first argument, and the row without arguments has none to
        // read.
        EXPECT_EQ(line.unitTest, c.unitTest) << (c.args.empty() ? "" : c.args[0]);
    }
}

class StartupTest : public ::testing::Test {
protected:
    // Marks the Getting Started question as done. Otherwise it would come up in each test and
    // upset the prompt counts.
    void SetUp() override { ResetQuickStart(0); }
    // Must stay declared before scoped: members are built in this order, and scoped is given this
    // pointer when it is built.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::No);
    ScopedPrompt scoped{prompt};
    FakeSeams seams;
    TestSupport::TempDir dir;
};

TEST_F(StartupTest, WindowedRunTakesTheLockThenTheGate) {
    StartupController c(seams);
    EXPECT_EQ(c.Run({}), StartupOutcome::RunMainWindow);
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"lock", "gate"}));
    EXPECT_EQ(prompt->Count(), 0u);

    // A new set of seams for each start, since calls keeps growing. "-UnitTest" alone names no
    // file, so this is still a windowed run and meets the gate.
    FakeSeams failing;
    failing.gateOk = false;
    StartupController f(failing);
    EXPECT_EQ(f.Run({"-UnitTest"}), StartupOutcome::Exit);
    EXPECT_EQ(prompt->Count(), 0u);  // the gate shows its own messages

    FakeSeams second;
    second.lockFree = false;
    StartupController s(second);
    EXPECT_EQ(s.Run({}), StartupOutcome::AlreadyRunning);
    // Only "lock" is noted: a second run stops before the logon gate, so nobody is asked to log on
    // for nothing.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"lock"}));
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Tresora 2 Professional is already running.");
}

TEST_F(StartupTest, GettingStartedIsAskedOnceInBothBranches) {
    const std::string file = dir / "plain.txt";
    TestSupport::WriteFile(file, "plain");
    // Both turns share one prompt and its requests add up, so the checks below count from the back
    // of the list.
    for (bool withFile : {false, true}) {
        ResetQuickStart(1);
        // The Yes goes to the Getting Started question, which comes first, and leads to help topic
        // 7.
        prompt->Queue(PromptAnswer::Yes);
        FakeSeams s;
        std::vector<CString> args;
        if (withFile) args.push_back(file);
        StartupController(s).Run(args);
        EXPECT_EQ(QuickStart(), 0u);
        ASSERT_GE(s.calls.size(), 1u);
        EXPECT_NE(std::find(s.calls.begin(), s.calls.end(), "help 7"), s.calls.end());
        const auto requests = prompt->Requests();
        ASSERT_GE(requests.size(), withFile ? 2u : 1u);
        if (withFile) {
            // The question comes before the file's own message.
            EXPECT_EQ(requests.back().text, StartupController::kNotEncrypted);
            EXPECT_EQ(requests[requests.size() - 2].text, StartupController::kGettingStarted);
        } else {
            EXPECT_EQ(requests.back().text, StartupController::kGettingStarted);
        }
        // The file's own message follows the question, so the question is second from the end in
        // that turn. The first turn left 1 request and the second adds 2, so the index is 3 - 2 =
        // 1.
        EXPECT_EQ(requests[requests.size() - (withFile ? 2 : 1)].buttons,
                  Tresora::Platform::PromptButtons::YesNo);
        // A second start asks nothing more.
        size_t before = prompt->Count();
        // This start has no file in either turn, so a file message cannot hide a repeated question
        // in the count.
        FakeSeams again;
        StartupController(again).Run({});
        EXPECT_EQ(prompt->Count(), before);
    }
}

TEST_F(StartupTest, FileArgumentBranches) {
    const std::string file = dir / "a file.t2p";
    TestSupport::WriteFile(file, "x");
    mkdir((dir / "folder.t2p").c_str(), 0700);
    // Opening a fifo for reading waits for a writer. If the path were opened that way before its
    // type is looked at, the test would hang.
    mkfifo((dir / "fifo.t2p").c_str(), 0600);
    // The seam answers are set against the expected result to prove the order of the checks. The
    // missing path, the folder and the fifo all have locked set, so asking for the lock first
    // would give kAlreadyOpen. The locked row is encrypted as well, which shows that the lock is
    // decided before the encryption.
    struct Case {
        std::string what;
        std::string path;
        bool locked, encrypted;
        std::string message;   // empty: no message, the file is opened
        // Rows that end early take these defaults, so only the encrypted rows need to spell out
        // the last two fields.
        bool opened = true;    // what the opening answers
        StartupOutcome outcome = StartupOutcome::FileFailed;
    } cases[] = {
        {"locked", file, true, true, StartupController::kAlreadyOpen},
        {"encrypted", file, false, true, "", true, StartupOutcome::FileHandled},
        {"encrypted, given up", file, false, true, "", false, StartupOutcome::FileFailed},
        {"plain", file, false, false, StartupController::kNotEncrypted},
        {"missing", dir / "gone.t2p", true, true, "File does not exists"},
        {"folder", dir / "folder.t2p", true, true, StartupController::kNotEncrypted},
        {"fifo", dir / "fifo.t2p", true, true, StartupController::kNotEncrypted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSeams s;
        s.locked = c.locked;
        s.encrypted = c.encrypted;
        s.opened = c.opened;
        s.lockFree = false;  // a windowed run is on: files still open
        // The prompt is shared by all rows, so each row measures only what it adds.
        size_t before = prompt->Count();
        EXPECT_EQ(StartupController(s).Run({c.path}), c.outcome);
        // The outcome alone would not show a needless gate, because the fake gate lets everything
        // pass.
        EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "gate"), 0);
        EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "lock"), 0);
        if (c.message.empty()) {
            EXPECT_EQ(prompt->Count(), before);
            // An opening that is given up brings no message from the controller either; only the
            // outcome FileFailed tells it from a success.
            EXPECT_EQ(s.calls.back(), "open " + c.path);
        } else {
            ASSERT_EQ(prompt->Count(), before + 1);
            EXPECT_EQ(prompt->Requests().back().text, c.message);
            EXPECT_EQ(prompt->Requests().back().title, "Tresora 2 Professional");
            // A search that may start only at position 0 is a test for the prefix. After a message
            // the file must not have been opened.
            EXPECT_EQ(std::count_if(s.calls.begin(), s.calls.end(),
                                    [](const std::string& x) { return x.rfind("open ", 0) == 0; }),
                      0);
        }
    }
}

// The one-run lock over each state of the private runtime folder: a folder that cannot hold it
// is said with what is wrong and how to fix it, never as another run.
TEST_F(StartupTest, APrivateFolderThatCannotHoldTheLockIsSaidAsSuch) {
    // Puts a real NamedMutex behind the two lock seams; the gate and the file answers stay fake.
    // It is created inside the loop after setenv, so the lock finds the row's own runtime folder.
    struct LockSeams : FakeSeams {
        Tresora::Platform::NamedMutex instance{"startup-test"};
        bool AcquireInstanceLock() override { return instance.TryLock(); }
        CString InstanceLockProblem() override { return instance.Problem(); }
    };
    // The states of the folder "Tresora2Pro" before the start. Private prepares nothing, so the
    // lock has to make the folder itself.
    enum Folder { Private, HeldElsewhere, OpenToOthers, Link, File };
    const struct {
        Folder folder;
        StartupOutcome outcome;
        const char* says;  // part of the message
    } cases[] = {
        {Private, StartupOutcome::RunMainWindow, ""},
        {HeldElsewhere, StartupOutcome::AlreadyRunning, "is already running"},
        {OpenToOthers, StartupOutcome::CannotStart,
         "is open to other users (mode 0755). Make it private with: chmod 700 "},
        {Link, StartupOutcome::CannotStart, "is a symbolic link"},
        {File, StartupOutcome::CannotStart, "is not a folder"},
    };
    // Kept as a copy, since the text getenv points to may change with the setenv calls below.
    const std::string oldRuntime = getenv("XDG_RUNTIME_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.folder));
        TestSupport::TempDir runtime;
        const std::string folder = runtime / "Tresora2Pro";
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        if (c.folder == OpenToOthers) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            // The mode given to mkdir is cut by the umask, while chmod sets it exactly. The
            // expected message names 0755, so it must not depend on the user's umask.
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        }
        // The link leads to an existing folder, so the link itself is the only thing wrong.
        if (c.folder == Link) std::filesystem::create_directory_symlink(runtime.path(), folder);
        if (c.folder == File) TestSupport::WriteFile(folder, "");
        if (c.folder == HeldElsewhere) {
            // An open file description of its own, as another process would have.
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const int fd = ::open((folder + "/startup-test.lock").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            // flock sets two open descriptions against each other even within one process, so no
            // second process is needed. Closing fd releases the lock, so the controller has to run
            // before that.
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
            LockSeams s;
            StartupController controller(s);
            EXPECT_EQ(controller.Run({}), c.outcome);
            ::close(fd);
        } else {
            LockSeams s;
            StartupController controller(s);
            EXPECT_EQ(controller.Run({}), c.outcome);
        }
        // Put back before the ASSERT below, which leaves the test at once when it fails.
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        // No message was shown, so the prompt is still unused and can serve the next row.
        if (c.outcome == StartupOutcome::RunMainWindow) {
            EXPECT_EQ(prompt->Count(), 0u);
            continue;
        }
        ASSERT_EQ(prompt->Count(), 1u);
        const std::string text = prompt->Requests()[0].text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (c.outcome == StartupOutcome::CannotStart) {
            // The message must name the folder concerned, so that the user knows which one to put
            // right.
            EXPECT_NE(text.find(folder), std::string::npos) << text;
        }
        // A new prompt starts again at 0 requests, so Requests()[0] belongs to the next row. It
        // also has to be installed, as the controller would otherwise keep asking the old one.
        prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::No);
        Tresora::Platform::SetPrompt(prompt);
    }
}

TEST(NamedMutex, HeldByAnotherProcessUntilItIsKilled) {
    // The child writes one byte after trying the lock, and the parent waits for it. Without this
    // the parent could try first and win.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return from this block, or it would go on through the test program as a
    // second copy. It waits with m still in scope, and so holds the lock until it is killed.
    if (child == 0) {
        Tresora::Platform::NamedMutex m("shell-test-lock");
        char ok = m.TryLock() ? '1' : '0';
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes read return 0 at once
    // instead of waiting for ever.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');

    Tresora::Platform::NamedMutex mine("shell-test-lock");
    EXPECT_FALSE(mine.TryLock());
    // Another name is another lock, so the child does not stand in its way.
    Tresora::Platform::NamedMutex other("another-lock");
    EXPECT_TRUE(other.TryLock());

    // SIGKILL lets no destructor run, so the lock can be freed only by the system closing the
    // child's files.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child has really ended; trying the lock straight after kill could still find
    // it held.
    waitpid(child, &status, 0);
    // The object that was refused above can try again; a failed TryLock does not use it up.
    EXPECT_TRUE(mine.TryLock());
    EXPECT_TRUE(mine.IsOwner());
    struct stat st;
    // lstat looks at the entry itself and would not follow a link. The mask 0777 drops the file
    // type, leaving read and write for the owner only.
    ASSERT_EQ(lstat(mine.LockFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
