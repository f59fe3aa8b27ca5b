// Whole sessions with helper editors started through the desktop's default application for
// text files: each behaves like a kind of real editor, and the encrypted file must hold the
// editor's last write when the session ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "app/operations/EditSession.h"
#include "app/operations/GioEditLauncher.h"
#include "app/operations/OpenWithList.h"
#include "platform/ProcessTable.h"
#include "platform/UniqueFd.h"
#include "core/batch/SessionEnd.h"
#include "tests/app/operations/SessionTestSupport.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::EditSession;
using Tresora::Operations::GioEditLauncher;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using SessionTest::Content;
namespace fs = std::filesystem;

namespace {

// The helper editor runs the behaviour script the test wrote last, with the document as $1.
class HelperEditor {
public:
    HelperEditor() {
        std::string data = std::getenv("XDG_DATA_HOME");
        std::string config = std::getenv("XDG_CONFIG_HOME");
        fs::create_directories(data + "/applications");
        fs::create_directories(config);
        m_script = data + "/tresora-helper-editor";
        WriteFile(m_script, "#!/bin/sh\n. \"" + Behaviour() + "\"\n");
        ::chmod(m_script.c_str(), 0755);
        WriteFile(data + "/applications/tresora-helper-editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Helper editor\nExec=" + m_script +
                      " %f\nMimeType=text/plain;\n");
        WriteFile(config + "/mimeapps.list",
                  "[Default Applications]\ntext/plain=tresora-helper-editor.desktop\n");
        // Programs of a type that no document has, for the Open With list; GIO reads the
        // entries once per process, so they are all written before its first use.
        const char* viewers[][3] = {{"zz-viewer", "Alpha viewer", ""},
                                    {"aa-viewer", "Zulu viewer", ""},
                                    {"hidden-viewer", "Hidden viewer", "NoDisplay=true\n"}};
        for (const auto& v : viewers)
            WriteFile(data + "/applications/" + v[0] + ".desktop",
                      std::string("[Desktop Entry]\nType=Application\nName=") + v[1] +
                          "\nExec=/bin/true %f\nMimeType=application/x-tresora-sample;\n" + v[2]);
        // The index that update-desktop-database writes, which GIO reads for the list.
        WriteFile(data + "/applications/mimeinfo.cache",
                  "[MIME Cache]\napplication/x-tresora-sample=zz-viewer.desktop;aa-viewer.desktop;"
                  "hidden-viewer.desktop;\n");
    }
    const std::string& Script() const { return m_script; }
    std::string Behaviour() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/behaviour.sh"; }
    void Set(const std::string& shell) const { WriteFile(Behaviour(), shell); }

private:
    std::string m_script;
};

// An encrypted document (password "pw") whose plaintext is gone; its path.
std::string EncryptedDocument(const TempDir& docs, const std::string& name,
                              const std::string& content) {
    WriteFile(docs / name, content);
    auto enc = EngineTest::Encrypt(docs / name, "pw");
    EXPECT_EQ(enc.code, 0);
    fs::remove(docs / name);
    return enc.path;
}

Tresora::Operations::DoneTimings Short() {
    Tresora::Operations::DoneTimings t;
    t.poll = 20;
    t.startGrace = 300;
    t.quiet = 150;
    t.afterExit = 400;
    t.heldTotal = 300;
    t.noPidWait = 1500;
    return t;
}

// An edit session of t2p (password "pw") with the helper editor, its work folder in runtime.
// The session needs no word from the user: manual mode (manual) fails the case instead of
// waiting for a Finish that never comes.
bool RunUnattended(const std::string& t2p, const TempDir& runtime, bool& manual) {
    GioEditLauncher launcher;
    launcher.timings = Short();
    launcher.onManual = [&] { manual = true; };
    launcher.finishRequested = [&](bool) { return manual; };
    EditSession session(nullptr, false);
    session.runtimeFolder = runtime.path();
    return session.Run(t2p, true, true, Tresora::Platform::Secret("pw"), launcher);
}

}  // namespace

// Every kind ends the session by itself. One that deletes the document or moves it away
// leaves nothing to save: once nothing followed runs that could put it back, the session goes
// on to the re-encryption, which finds no document, and the encrypted file stays as it was.
TEST(EditorSessionTest, HelperEditorsOfEveryKind) {
    HelperEditor editor;
    struct Case {
        const char* what;
        const char* behaviour;
        const char* expected;
        bool saved = true;
    };
    const Case cases[] = {
        {"holds the document while it edits",
         "exec 3<>\"$1\"; sleep 0.3; printf held-edit > \"$1\"; sleep 0.3; exec 3>&-\n", "held-edit"},
        {"reads it and exits later",
         "cat \"$1\" > /dev/null; sleep 0.4; printf read-edit > \"$1\"; sleep 0.2\n", "read-edit"},
        {"forks a detached child that edits",
         "( sleep 0.6; printf child-edit > \"$1\"; sleep 0.1 ) > /dev/null 2>&1 &\n", "child-edit"},
        {"saves by temp and rename, leaving name~",
         "sleep 0.2; cp \"$1\" \"$1~\"; printf renamed-edit > \"$1.new\"; mv \"$1.new\" \"$1\"; "
         "sleep 0.2\n", "renamed-edit"},
        {"keeps a swap file while it runs",
         "d=$(dirname \"$1\"); b=$(basename \"$1\"); printf s > \"$d/.$b.swp\"; sleep 0.4; "
         "printf swap-edit > \"$1\"; rm \"$d/.$b.swp\"\n", "swap-edit"},
        {"never opens it", "exit 0\n", "original"},
        {"deletes it", "rm \"$1\"\n", "original", false},
        {"moves it away", "mv \"$1\" \"$1.moved\"\n", "original", false},
    };
    for (const Case& c : cases) {
        TempDir docs, runtime;
        std::string t2p = EncryptedDocument(docs, "notes.txt", "original");
        editor.Set(c.behaviour);
        bool manual = false;
        EXPECT_EQ(RunUnattended(t2p, runtime, manual), c.saved) << c.what;
        EXPECT_FALSE(manual) << c.what;
        EXPECT_EQ(Content(t2p), c.expected) << c.what;
    }
}

// An editor that saves and exits but leaves a process behind that was not given the document
// (a helper daemon, a program showing something else): the session ends without waiting for
// it, and it goes on running. Each leftover writes its process id; it would end by itself a
// minute later, and a session that waited for it would find it gone.
TEST(EditorSessionTest, HelpersLeftBehindAreNotWaitedFor) {
    HelperEditor editor;
    TempDir io;
    const std::string pidFile = io / "leftover";
    struct Case {
        const char* what;
        std::string behaviour;
        const char* expected;
    };
    const Case cases[] = {
        {"a background child",
         "printf bg-edit > \"$1\"; ( sleep 60 & echo $! > '" + pidFile + "' )\n", "bg-edit"},
        {"a daemon in a session of its own",
         "printf daemon-edit > \"$1\"; ( setsid sleep 60 < /dev/null > /dev/null 2>&1 & "
         "echo $! > '" + pidFile + "' )\n", "daemon-edit"},
        {"a detached child that saves, then runs on as another program",
         "setsid sh -c 'printf handed-edit > \"$1\"; echo $$ > \"$2\"; exec sleep 60' sh \"$1\" '" +
             pidFile + "' < /dev/null > /dev/null 2>&1 &\n", "handed-edit"},
    };
    for (const Case& c : cases) {
        TempDir docs, runtime;
        fs::remove(pidFile);
        std::string t2p = EncryptedDocument(docs, "notes.txt", "original");
        editor.Set(c.behaviour);
        bool manual = false;
        EXPECT_TRUE(RunUnattended(t2p, runtime, manual)) << c.what;
        EXPECT_FALSE(manual) << c.what;
        EXPECT_EQ(Content(t2p), c.expected) << c.what;
        ASSERT_TRUE(fs::exists(pidFile)) << c.what;
        const pid_t leftover = pid_t(std::stol(ReadFile(pidFile)));
        // Still running, and (this process being the sessions' subreaper) reaped once it ends.
        Tresora::Platform::UniqueFd handle(int(::syscall(SYS_pidfd_open, leftover, 0)));
        ASSERT_TRUE(handle) << c.what << ": the session waited for the leftover";
        bool running = true;
        for (const auto& e : Tresora::Platform::ReadProcessTable())
            if (e.pid == leftover) running = !e.zombie;
        EXPECT_TRUE(running) << c.what;
        ::kill(leftover, SIGTERM);
        pollfd ended{handle.Get(), POLLIN, 0};
        EXPECT_EQ(::poll(&ended, 1, -1), 1) << c.what;
    }
}

TEST(EditorSessionTest, HandOffToRunningServerWaitsForFinish) {
    HelperEditor editor;
    TempDir docs, runtime, io;
    // The server runs before the session, so it is no process the session follows.
    std::string fifo = io / "server";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string marker = io / "written";
    pid_t server = ::fork();
    if (server == 0) {
        ::execl("/bin/sh", "sh", "-c",
                ("read p < '" + fifo + "'; exec 3<\"$p\"; sleep 0.2; printf server-edit > \"$p\"; "
                 "touch '" + marker + "'; exec sleep 30").c_str(),
                (char*)nullptr);
        ::_exit(127);
    }
    editor.Set("echo \"$1\" > '" + fifo + "'\n");
    WriteFile(docs / "notes.txt", "original");
    auto enc = EngineTest::Encrypt(docs / "notes.txt", "pw");
    fs::remove(docs / "notes.txt");
    GioEditLauncher launcher;
    launcher.timings = Short();
    bool manual = false;
    bool askedWhileHeld = false;
    launcher.onManual = [&] { manual = true; };
    launcher.finishRequested = [&](bool held) {
        if (!manual || !fs::exists(marker)) return false;  // the button shows in manual mode only
        askedWhileHeld = held;  // the server still has it open: the window would ask first
        return true;
    };
    EditSession session(nullptr, false);
    session.runtimeFolder = runtime.path();
    EXPECT_TRUE(session.Run(enc.path, true, true, Tresora::Platform::Secret("pw"), launcher));
    EXPECT_TRUE(manual);
    EXPECT_TRUE(askedWhileHeld);
    EXPECT_EQ(Content(enc.path), "server-edit");
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

TEST(EditorSessionTest, LogoutSavesWhatTheEditorSaved) {
    HelperEditor editor;
    TempDir docs, runtime;
    editor.Set("printf term-edit > \"$1\"; exec 3<\"$1\"; exec sleep 3 > /dev/null 2>&1\n");
    WriteFile(docs / "notes.txt", "original");
    auto enc = EngineTest::Encrypt(docs / "notes.txt", "pw");
    fs::remove(docs / "notes.txt");
    // The session is the program's operation in flight: the signal asks it to end and does not
    // end the program yet.
    Tresora::Batch::InstallSessionEnd();
    Tresora::Batch::RunInFlight running;
    GioEditLauncher launcher;
    launcher.timings = Short();
    std::string plain;
    launcher.wait = [&](const std::vector<int>&, int64_t ms) {
        ::usleep(useconds_t(ms < 0 ? 100000 : ms * 1000));
        for (const auto& d : fs::directory_iterator(runtime.path()))
            if (d.is_directory() && fs::exists(d.path() / "notes.txt") &&
                ReadFile(d.path() / "notes.txt") == "term-edit")
                ::raise(SIGTERM);
    };
    EditSession session(nullptr, false);
    session.runtimeFolder = runtime.path();
    EXPECT_TRUE(session.Run(enc.path, true, true, Tresora::Platform::Secret("pw"), launcher));
    EXPECT_TRUE(Tresora::Batch::SessionEndRequested());
    Tresora::Batch::ClearSessionEndRequest();
    EXPECT_EQ(Content(enc.path), "term-edit");
}

// No program is set for the document's type: the program the user picks in the Open With
// list edits it; choosing nothing starts nothing and leaves the file as it was.
TEST(EditorSessionTest, NoDefaultProgramTheUserPicksOne) {
    HelperEditor editor;
    if (!GioEditLauncher::ProgramsForType("application/octet-stream").empty())
        GTEST_SKIP() << "an installed program claims application/octet-stream, so this system has no "
                          "type without a program to test with";
    struct Case {
        const char* what;
        bool pickEntry, pickProgram;
        const char* expected;
    };
    const Case cases[] = {
        {"a listed program", true, false, "picked-edit"},
        {"Other program...", false, true, "picked-edit"},
        {"nothing (cancelled)", false, false, "\x01\x02original"},
    };
    editor.Set("printf picked-edit > \"$1\"; sleep 0.2\n");
    for (const Case& c : cases) {
        TempDir docs, runtime;
        std::string t2p = EncryptedDocument(docs, "data.bin", "\x01\x02original");
        GioEditLauncher launcher;
        launcher.timings = Short();
        launcher.timings.noPidWait = 300;
        CString askedType;
        launcher.chooseProgram = [&](const CString& type) {
            askedType = type;
            Tresora::Operations::ProgramChoice choice;
            if (c.pickEntry) choice.desktopId = "tresora-helper-editor.desktop";
            if (c.pickProgram) choice.program = editor.Script();
            return choice;
        };
        EditSession session(nullptr, false);
        session.runtimeFolder = runtime.path();
        EXPECT_TRUE(session.Run(t2p, true, true, Tresora::Platform::Secret("pw"), launcher)) << c.what;
        EXPECT_EQ(askedType, "application/octet-stream") << c.what;
        EXPECT_EQ(Content(t2p), c.expected) << c.what;
    }
}

// The list shows the type's programs by name (hidden ones left out), then "Other program...".
TEST(OpenWithListTest, ProgramsByNameThenOtherProgram) {
    HelperEditor editor;
    auto list = Tresora::Operations::OpenWithList::ForType("application/x-tresora-sample");
    EXPECT_EQ(list.Rows(),
              (std::vector<CString>{"Alpha viewer", "Zulu viewer", "Other program..."}));
    EXPECT_EQ(list.Choose(0).desktopId, "zz-viewer.desktop");
    EXPECT_EQ(list.Choose(1).desktopId, "aa-viewer.desktop");
    EXPECT_TRUE(list.IsOtherProgram(2));
    EXPECT_EQ(list.Choose(2, "/usr/bin/ed").program, "/usr/bin/ed");
    EXPECT_TRUE(list.Choose(2).Empty());
    EXPECT_TRUE(list.Choose(3, "/usr/bin/ed").Empty());
    EXPECT_TRUE(list.Choose(-1).Empty());
}

namespace {

// The children of this process that are zombies now.
std::set<pid_t> ZombieChildren() {
    std::set<pid_t> out;
    for (const auto& e : Tresora::Platform::ReadProcessTable())
        if (e.parent == ::getpid() && e.zombie) out.insert(e.pid);
    return out;
}

}  // namespace

// A wait that ends while the editor still runs (the user finished, a logout) does not leave
// it, or the child it handed to this process, as a zombie once they end.
TEST(EditorFollowTest, ProcessesRunningWhenTheWaitEndsAreReapedLater) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempDir docs;
    WriteFile(docs / "notes.txt", "x");
    struct Case {
        const char* what;
        bool finish;  // the user finishes; else a logout
    };
    for (const Case c : {Case{"finish", true}, Case{"logout", false}}) {
        std::set<pid_t> before = ZombieChildren();
        // The editor and a detached child both run until the test closes their pipe.
        int gate[2];
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        pid_t editor = ::fork();
        if (editor == 0) {
            if (gate[0] != 3) ::dup2(gate[0], 3);
            ::fcntl(3, F_SETFD, 0);
            ::execl("/bin/sh", "sh", "-c", "(read a <&3; true) & read b <&3", (char*)nullptr);
            ::_exit(127);
        }
        ::close(gate[0]);
        GioEditLauncher launcher;
        launcher.timings = Short();
        int polls = 0;
        launcher.finishRequested = [&](bool) { return c.finish && ++polls == 2; };
        if (!c.finish)
            launcher.wait = [&](const std::vector<int>&, int64_t ms) {
                ::usleep(useconds_t(ms < 0 ? 100000 : ms * 1000));
                if (++polls == 2) Tresora::Batch::RequestSessionEnd();
            };
        launcher.Follow(editor, docs / "notes.txt");
        Tresora::Batch::ClearSessionEndRequest();
        EXPECT_EQ(::waitpid(editor, nullptr, WNOHANG), 0) << c.what << ": still running";
        ::close(gate[1]);
        // Bounded: both end at once; the background follower reaps them.
        bool clean = false;
        for (int i = 0; i < 100 && !clean; ++i) {
            ::usleep(50000);
            clean = ZombieChildren() == before && ::kill(editor, 0) != 0;  // reaped: gone
        }
        EXPECT_TRUE(clean) << c.what;
        errno = 0;
        EXPECT_EQ(::waitpid(editor, nullptr, WNOHANG), -1) << c.what;
        EXPECT_EQ(errno, ECHILD) << c.what;
    }
}

// A followed process that ends and is reaped by its own parent between two looks never shows
// in the table again: the wait must let go of it all the same, or every later wait would
// return at once (a busy loop that starves the window of its drawing).
TEST(EditorFollowTest, ADescendantReapedByItsParentNoLongerWakesTheWait) {
    TempDir docs;
    WriteFile(docs / "notes.txt", "x");
    // The editor: starts a child that ends when the test closes gate A, reaps it, says so on
    // the report pipe, and runs until the test closes gate B.
    int gateA[2], report[2], gateB[2];
    ASSERT_EQ(::pipe2(gateA, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(gateB, O_CLOEXEC), 0);
    pid_t editor = ::fork();
    if (editor == 0) {
        int keep[] = {::fcntl(gateA[0], F_DUPFD, 10), ::fcntl(report[1], F_DUPFD, 10),
                      ::fcntl(gateB[0], F_DUPFD, 10)};
        for (int i = 0; i < 3; ++i) ::dup2(keep[i], 3 + i);  // close-on-exec cleared by dup2
        ::execl("/bin/sh", "sh", "-c",
                "(read a <&3) & echo started >&4; wait; echo reaped >&4; read b <&5",
                (char*)nullptr);
        ::_exit(127);
    }
    ::close(gateA[0]);
    ::close(report[1]);
    ::close(gateB[0]);
    auto reportSays = [&](const std::string& word) {
        std::string line;
        char ch;
        while (::read(report[0], &ch, 1) == 1 && ch != '\n') line += ch;
        return line == word;
    };
    ASSERT_TRUE(reportSays("started"));  // the child runs before the first look
    GioEditLauncher launcher;
    launcher.timings = Short();
    int waits = 0;
    bool childGone = false, looked = false;
    launcher.wait = [&](const std::vector<int>& fds, int64_t ms) {
        ++waits;
        if (waits == 2) {
            // A look has seen the child: end it, and let the editor reap it.
            ::close(gateA[1]);
            childGone = reportSays("reaped");
        } else if (waits == 3) {
            // A look has been made since: nothing the wait is given is ready before it sleeps.
            looked = true;
            for (int fd : fds) {
                pollfd p{fd, POLLIN, 0};
                EXPECT_EQ(::poll(&p, 1, 0), 0) << "descriptor " << fd << " is ready already";
            }
            ::close(gateB[1]);  // the editor ends; the session is over soon after
        }
        std::vector<pollfd> polls;
        for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), ms < 0 ? -1 : int(ms));
    };
    launcher.Follow(editor, docs / "notes.txt");
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(looked);
    ::close(report[0]);
}
