// Whole sessions with helper editors started through the desktop's default application for
// text files: each behaves like a kind of real editor, and the encrypted file must hold the
// editor's last write when the session ends.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/operations/EditSession.h"
#include "app/operations/GioEditLauncher.h"
#include "tests/editsessions/SessionTestSupport.h"
#include "tests/engine/EngineTestSupport.h"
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
    // Makes the helper the default application for text/plain by writing a desktop entry and a
    // mimeapps.list. Both XDG variables must be set beforehand: a null result of getenv may not be
    // turned into a std::string.
    HelperEditor() {
        std::string data = std::getenv("XDG_DATA_HOME");
        std::string config = std::getenv("XDG_CONFIG_HOME");
        fs::create_directories(data + "/applications");
        fs::create_directories(config);
        m_script = data + "/tresora-helper-editor";
        // The installed script only sources the behaviour file, and does so at each start. A test
        // can therefore change what the editor does without registering it again, and the sourced
        // text still sees the document as $1.
        WriteFile(m_script, "#!/bin/sh\n. \"" + Behaviour() + "\"\n");
        ::chmod(m_script.c_str(), 0755);
        WriteFile(data + "/applications/tresora-helper-editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Helper editor\nExec=" + m_script +
                      " %f\nMimeType=text/plain;\n");
        WriteFile(config + "/mimeapps.list",
                  "[Default Applications]\ntext/plain=tresora-helper-editor.desktop\n");
    }
    std::string Behaviour() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/behaviour.sh"; }
    // Replaces the whole behaviour. It counts for editors started afterwards, so call it before
    // the session runs.
    void Set(const std::string& shell) const { WriteFile(Behaviour(), shell); }

private:
    std::string m_script;
};

// The sleeps in the helper scripts are balanced against these values. Lengthening a sleep or
// shortening a wait can make a session end before the script has written.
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

}  // namespace

TEST(EditorSessionTest, HelperEditorsOfEveryKind) {
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers every helper process starts and scans /proc many times slower than
    // the session's shortened quiet times allow; this case then runs far past its budget.
    GTEST_SKIP() << "real helper editors are timed for an uninstrumented build";
#endif
    HelperEditor editor;
    struct Case {
        const char* what;
        const char* behaviour;
        const char* expected;
    };
    // Each script writes its text before its last process ends, so expected is the text the
    // encrypted file must hold afterwards. In the forking case the started shell exits at once and
    // only the background child, 0.6 s later, writes. In the last case nothing opens the document,
    // and the old text must survive the session.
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
    };
    for (const Case& c : cases) {
        // New folders for each case, so that a leftover such as notes.txt~ or a swap file cannot
        // influence the next one.
        TempDir docs, runtime;
        WriteFile(docs / "notes.txt", "original");
        auto enc = EngineTest::Encrypt(docs / "notes.txt", "pw");
        ASSERT_EQ(enc.code, 0);
        // With the plain file gone, the text compared at the end can come only from the encrypted
        // one.
        fs::remove(docs / "notes.txt");
        editor.Set(c.behaviour);
        GioEditLauncher launcher;
        launcher.timings = Short();
        EditSession session(nullptr, false);
        session.runtimeFolder = runtime.path();
        EXPECT_TRUE(session.Run(enc.path, true, true, "pw", launcher)) << c.what;
        EXPECT_EQ(Content(enc.path), c.expected) << c.what;
    }
}

// The editor started here merely passes the document's path through a fifo and exits, while a
// server that was already running does the editing. The session cannot see the end of the work
// from its own processes, so it must switch to manual mode and end when finishRequested says so.
TEST(EditorSessionTest, HandOffToRunningServerWaitsForFinish) {
    HelperEditor editor;
    TempDir docs, runtime, io;
    // The server runs before the session, so it is no process the session follows.
    std::string fifo = io / "server";
    // The fifo has to exist before the fork, because the server opens it at once. That open blocks
    // until the editor opens the other end for writing, which keeps the server idle until the
    // session starts the editor.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string marker = io / "written";
    // The server opens the document on descriptor 3, writes it and then creates the marker. The
    // final exec keeps descriptor 3, so the document stays open for as long as sleep runs, until
    // the kill at the end of the test.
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
    // Answers no until manual mode was announced and the marker shows that the server has written.
    // Finishing earlier could save the text from before the server's edit. The value of held at
    // the moment of finishing is kept for the check below.
    launcher.finishRequested = [&](bool held) {
        if (!manual || !fs::exists(marker)) return false;  // the button shows in manual mode only
        askedWhileHeld = held;  // the server still has it open: the window would ask first
        return true;
    };
    EditSession session(nullptr, false);
    session.runtimeFolder = runtime.path();
    EXPECT_TRUE(session.Run(enc.path, true, true, "pw", launcher));
    EXPECT_TRUE(manual);
    EXPECT_TRUE(askedWhileHeld);
    EXPECT_EQ(Content(enc.path), "server-edit");
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

// A SIGTERM arrives while the editor still has the document open. The session must end on it and
// still put the text already written into the encrypted file.
TEST(EditorSessionTest, LogoutSavesWhatTheEditorSaved) {
    HelperEditor editor;
    TempDir docs, runtime;
    // Descriptor 3 survives the exec, so the document stays open for three seconds after the write
    // and the session does not end by itself first.
    editor.Set("printf term-edit > \"$1\"; exec 3<\"$1\"; exec sleep 3 > /dev/null 2>&1\n");
    WriteFile(docs / "notes.txt", "original");
    auto enc = EngineTest::Encrypt(docs / "notes.txt", "pw");
    fs::remove(docs / "notes.txt");
    // Must come before the session: without a handler, the SIGTERM raised below would end the
    // whole test program.
    GioEditLauncher::InstallEndSignals();
    GioEditLauncher launcher;
    launcher.timings = Short();
    std::string plain;
    // Takes the place of the launcher's waiting: it sleeps for the time asked, then looks in each
    // folder below the runtime folder for the edited copy. Raising the signal only once term-edit
    // is there makes sure the write came before the logout.
    launcher.wait = [&](int64_t ms) {
        ::usleep(useconds_t(ms * 1000));
        for (const auto& d : fs::directory_iterator(runtime.path()))
            if (d.is_directory() && fs::exists(d.path() / "notes.txt") &&
                ReadFile(d.path() / "notes.txt") == "term-edit")
                ::raise(SIGTERM);
    };
    EditSession session(nullptr, false);
    session.runtimeFolder = runtime.path();
    EXPECT_TRUE(session.Run(enc.path, true, true, "pw", launcher));
    EXPECT_TRUE(GioEditLauncher::EndRequested());
    // The request is reached through static functions and outlives this launcher, so it is cleared
    // lest a later session in the same program end at once.
    GioEditLauncher::ClearEndRequest();
    EXPECT_EQ(Content(enc.path), "term-edit");
}
