/*
 * Starts a program in a child process, feeds it input through a pipe and returns its exit code
 * with what it wrote. Output goes to temporary files, not pipes, so a child that writes much
 * cannot block while the parent is still sending input.
 */
#include "tests/TresoraExplorer/ExplorerTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace ExplorerTest {

std::string Helper() { return std::string(TRESORA_BINARY_DIR) + "/bin/TresoraExplorer"; }

Result Run(const std::vector<std::string>& argv, const std::string& input,
           const std::vector<std::string>& env, const std::string& cwd) {
    TestSupport::TempDir io;
    const std::string outPath = io / "out", errPath = io / "err";
    int in[2];
    if (pipe(in) != 0) return {};
    // A child that exits without reading its input then makes write fail, which ends the loop
    // below, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        // Otherwise the child would hold a write end of its own input and never see its end.
        close(in[1]);
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        for (const std::string& v : env) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            size_t eq = v.find('=');
            if (eq == std::string::npos) unsetenv(v.c_str());
            else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    size_t done = 0;
    while (done < input.size()) {
        ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = TestSupport::ReadFile(outPath);
    r.err = TestSupport::ReadFile(errPath);
    return r;
}

}  // namespace ExplorerTest
