// T2Launcher from the outside: what it does with too little input, and a whole session with
// the password on standard input, which neither it nor the editor shows in /proc.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/app/operations/SessionTestSupport.h"
#include "tests/support/TempDir.h"

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

const std::string kLauncher = std::string(TRESORA_BINARY_DIR) + "/bin/T2Launcher";

// Runs the launcher with args and stdin, without a display unless keepDisplay; its exit code.
int RunLauncher(const std::vector<std::string>& args, const std::string& input, bool keepDisplay) {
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        EXPECT_EQ(Tresora::Platform::RunProcess({kLauncher, help}, out), 0) << help;
        EXPECT_EQ(out.find("usage: T2Launcher FILE.t2p < password\n"), 0u) << out;
    }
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
