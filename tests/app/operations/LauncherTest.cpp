// T2Launcher from the outside: what it does with too little input, and a whole session with
// the password on standard input, which neither it nor the editor shows in /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/app/operations/SessionTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

using TestSupport::BuiltProgram;
using TestSupport::EndOf;
using TestSupport::ReadFile;
using TestSupport::StartProgram;
using TestSupport::WindowShows;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs the launcher to its end (killed if still running after a minute); its exit code.
int RunLauncher(const std::vector<std::string>& args, const std::string& input, bool keepDisplay) {
    const int status = EndOf(StartProgram(BuiltProgram("T2Launcher"), args, input, keepDisplay));
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a script running shell (the document as $1) the default program for text files.
void SetDefaultEditor(const std::string& shell) {
    std::string data = std::getenv("XDG_DATA_HOME");
    std::string config = std::getenv("XDG_CONFIG_HOME");
    fs::create_directories(data + "/applications");
    fs::create_directories(config);
    std::string editor = data + "/launcher-helper-editor";
    WriteFile(editor, "#!/bin/sh\n" + shell);
    ::chmod(editor.c_str(), 0755);
    WriteFile(data + "/applications/launcher-helper-editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nExec=" + editor +
                  " %f\nMimeType=text/plain;\n");
    WriteFile(config + "/mimeapps.list",
              "[Default Applications]\ntext/plain=launcher-helper-editor.desktop\n");
}

}  // namespace

TEST(T2LauncherTest, TooLittleInputEndsAtOnceWithoutWindow) {
    // Without a display a window could not open, so a 0 here means none was tried.
    struct Case { std::vector<std::string> args; std::string input; int code; };
    for (const Case& c : {Case{{}, "password", 0}, Case{{"/x/a.t2p"}, "p", 0},
                          Case{{"/x/a.t2p"}, "", 0}, Case{{"a"}, "password", 0},
                          Case{{"/x/a.t2p"}, "password", 1}})
        EXPECT_EQ(RunLauncher(c.args, c.input, false), c.code) << c.input;
}

TEST(T2LauncherTest, HelpSaysHowItIsCalled) {
    for (const char* help : {"--help", "-h"}) {
        CString out;
        EXPECT_EQ(Tresora::Platform::RunProcess({BuiltProgram("T2Launcher"), help}, out), 0) << help;
        EXPECT_EQ(out.find("usage: T2Launcher FILE.t2p < password\n"), 0u) << out;
    }
}

// The password is one line of standard input, its end (if any) not part of it; the path is
// taken as the bytes it is, UTF-8 or not.
TEST(T2LauncherTest, EditsWithPasswordFromStandardInputOnly) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    TempDir docs, io;
    std::string dump = io / "proc";
    SetDefaultEditor("cat /proc/$PPID/cmdline /proc/$PPID/environ /proc/self/cmdline "
                     "/proc/self/environ > '" + dump + "'\nprintf launcher-edit > \"$1\"\n");
    struct Case { std::string name, lineEnd; };
    for (const Case& c : {Case{"memo.txt", ""}, Case{"memo.txt", "\n"}, Case{"memo.txt", "\r\n"},
                          Case{"bad\xff memo.txt", ""}}) {
        SCOPED_TRACE(c.name + c.lineEnd);
        WriteFile(docs / c.name, "before");
        const std::string password = "Zq8-unique-password";
        auto enc = EngineTest::Encrypt(docs / c.name, password);
        fs::remove(docs / c.name);
        fs::remove(dump);
        EXPECT_EQ(RunLauncher({enc.path}, password + c.lineEnd, true), 0);
        EXPECT_EQ(SessionTest::Content(enc.path, password), "launcher-edit");
        std::string seen = fs::exists(dump) ? ReadFile(dump) : std::string();
        EXPECT_FALSE(seen.empty());
        EXPECT_EQ(seen.find(password), std::string::npos);
        fs::remove(enc.path);
    }
}

// A SIGTERM while a message box is up (a wrong password) ends the launcher at once by that
// signal: the box answers Cancel and the session, with nothing to save back, is over.
TEST(T2LauncherTest, SigtermWithAMessageBoxUpEndsIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    TempDir docs;
    WriteFile(docs / "memo.txt", "before");
    auto enc = EngineTest::Encrypt(docs / "memo.txt", "Right-password-1");
    fs::remove(docs / "memo.txt");
    const pid_t launcher =
        StartProgram(BuiltProgram("T2Launcher"), {enc.path}, "Wrong-password-1", true);
    ASSERT_GT(launcher, 0);
    EXPECT_TRUE(WindowShows(launcher, "Tresora 2 Professional"));
    ::kill(launcher, SIGTERM);
    const int status = EndOf(launcher);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(SessionTest::Content(enc.path, "Right-password-1"), "before");
}

// An editor that saves and exits, leaving a helper behind that was not given the document: the
// session is over once the edit is saved back, and so is the launcher, which ends as usual
// (a launcher that waited for the helper would be killed after a minute). The helper runs on.
TEST(T2LauncherTest, EndsWhenTheEditorLeavesAHelperBehind) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    TempDir docs, io;
    const std::string pidFile = io / "helper";
    SetDefaultEditor("printf launcher-edit > \"$1\"\n"
                     "( setsid sleep 300 < /dev/null > /dev/null 2>&1 & echo $! > '" + pidFile + "' )\n");
    WriteFile(docs / "memo.txt", "before");
    auto enc = EngineTest::Encrypt(docs / "memo.txt", "Zq8-unique-password");
    fs::remove(docs / "memo.txt");
    EXPECT_EQ(RunLauncher({enc.path}, "Zq8-unique-password", true), 0);
    EXPECT_EQ(SessionTest::Content(enc.path, "Zq8-unique-password"), "launcher-edit");
    ASSERT_TRUE(fs::exists(pidFile));
    const pid_t helper = pid_t(std::stol(ReadFile(pidFile)));
    EXPECT_EQ(::kill(helper, SIGTERM), 0) << "the helper was still running";
}
