// T2Launcher from the outside: what it does with too little input, and a whole session with
// the password on standard input, which neither it nor the editor shows in /proc.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/operations/OpenfileModel.h"
#include "tests/app/operations/SessionTestSupport.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::OpenfileModel;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

const std::string kLauncher = std::string(TRESORA_BINARY_DIR) + "/bin/T2Launcher";

// Starts the launcher with args and stdin, without a display unless keepDisplay; its pid.
pid_t StartLauncher(const std::vector<std::string>& args, const std::string& input,
                    bool keepDisplay) {
    int in[2];
    if (::pipe(in) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        // GTK, fontconfig and D-Bus keep allocations until exit; a sanitizer build of the
        // launcher would count them as its leaks.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (!keepDisplay) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv{const_cast<char*>(kLauncher.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kLauncher.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    return pid;
}

// Runs the launcher to its end; its exit code.
int RunLauncher(const std::vector<std::string>& args, const std::string& input, bool keepDisplay) {
    int status = 0;
    ::waitpid(StartLauncher(args, input, keepDisplay), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until a window named name shows on the display (xdotool); false if none comes.
bool WindowShows(const std::string& name) {
    const std::string command =
        "timeout 60 xdotool search --sync --onlyvisible --name '^" + name + "$' >/dev/null";
    return std::system(command.c_str()) == 0;
}

// Waits for pid to end, for at most a minute; its wait status, or -1 while it still runs.
int EndOf(pid_t pid) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    pollfd ended{fd, POLLIN, 0};
    const bool over = ::poll(&ended, 1, 60'000) == 1;
    ::close(fd);
    if (!over) return -1;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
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

TEST(T2LauncherTest, EditsWithPasswordFromStandardInputOnly) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    std::string data = std::getenv("XDG_DATA_HOME");
    std::string config = std::getenv("XDG_CONFIG_HOME");
    fs::create_directories(data + "/applications");
    fs::create_directories(config);
    TempDir docs, io;
    std::string dump = io / "proc";
    std::string editor = data + "/launcher-helper-editor";
    WriteFile(editor, "#!/bin/sh\ncat /proc/$PPID/cmdline /proc/$PPID/environ /proc/self/cmdline "
                      "/proc/self/environ > '" + dump + "'\nprintf launcher-edit > \"$1\"\n");
    ::chmod(editor.c_str(), 0755);
    WriteFile(data + "/applications/launcher-helper-editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nExec=" + editor +
                  " %f\nMimeType=text/plain;\n");
    WriteFile(config + "/mimeapps.list",
              "[Default Applications]\ntext/plain=launcher-helper-editor.desktop\n");
    WriteFile(docs / "memo.txt", "before");
    const std::string password = "Zq8-unique-password";
    auto enc = EngineTest::Encrypt(docs / "memo.txt", password);
    fs::remove(docs / "memo.txt");
    EXPECT_EQ(RunLauncher({enc.path}, password, true), 0);
    EXPECT_EQ(SessionTest::Content(enc.path, password), "launcher-edit");
    std::string seen = ReadFile(dump);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(seen.find(password), std::string::npos);
}

// A SIGTERM while a message box is up (a wrong password) ends the launcher at once by that
// signal: the box answers Cancel and the session, with nothing to save back, is over.
TEST(T2LauncherTest, SigtermWithAMessageBoxUpEndsIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the tests run under xvfb-run)";
    TempDir docs;
    WriteFile(docs / "memo.txt", "before");
    auto enc = EngineTest::Encrypt(docs / "memo.txt", "Right-password-1");
    fs::remove(docs / "memo.txt");
    const pid_t launcher = StartLauncher({enc.path}, "Wrong-password-1", true);
    ASSERT_GT(launcher, 0);
    EXPECT_TRUE(WindowShows("Tresora 2 Professional"));
    ::kill(launcher, SIGTERM);
    const int status = EndOf(launcher);
    if (status == -1) {
        ::kill(launcher, SIGKILL);
        ::waitpid(launcher, nullptr, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(SessionTest::Content(enc.path, "Right-password-1"), "before");
}

// The launcher's window without a window: a session needs a path and a password of more than
// one character each; it runs once, the window may not close meanwhile, it ends after it
// whatever the outcome, and the password is gone once it is over.
TEST(OpenfileModelTest, RunsOneSessionAndWipesThePassword) {
    struct Start { const char* path; const char* password; bool wanted; };
    for (const Start& s : {Start{"", "password", false}, Start{"a", "password", false},
                           Start{"/x/a.t2p", "p", false}, Start{"/x/a.t2p", "", false},
                           Start{"ab", "pw", true}, Start{"/x/a.t2p", " pw\n", true}})
        EXPECT_EQ(OpenfileModel::WantsSession(s.path, s.password), s.wanted) << s.path << s.password;

    for (bool outcome : {true, false}) {
        OpenfileModel model("/x/a.t2p", Tresora::Platform::Secret(" untrimmed pw\n"));
        EXPECT_TRUE(model.MayClose());
        int runs = 0;
        auto session = [&](const CString& path, Tresora::Platform::Secret password) {
            ++runs;
            EXPECT_EQ(path, "/x/a.t2p");
            EXPECT_EQ(password.View(), " untrimmed pw\n");
            EXPECT_TRUE(model.Busy());
            EXPECT_FALSE(model.MayClose());
            EXPECT_TRUE(model.PasswordWiped());
            return outcome;
        };
        EXPECT_TRUE(model.RunOnce(session));
        EXPECT_FALSE(model.RunOnce(session));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(model.Ran());
        EXPECT_TRUE(model.MayClose());
        EXPECT_TRUE(model.PasswordWiped());
    }
}
