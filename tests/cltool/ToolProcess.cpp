/*
 * Starts the built tool in a child process and collects what it prints and how it ends. RunTool
 * connects it to pipes and returns when the run is over, while TerminalRun gives it a
 * pseudo-terminal so that a test can wait for a prompt, type and then call Finish. Both launch
 * through ExecTool in the child and turn the wait status into a number with StatusOf. Snapshot and
 * ModeOf let tests compare the files a run leaves.
 */
#include "tests/cltool/ToolProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace ToolTest {

std::map<std::string, std::string> Snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked folders by default. The separate link test is
    // needed because is_regular_file looks through a link to its target. Empty folders leave no
    // entry.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_symlink() && it->is_regular_file())
            out[fs::relative(it->path(), root).string()] = TestSupport::ReadFile(it->path().string());
    return out;
}

unsigned ModeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0xFFFF;
    // The mask keeps the set-ID and sticky bits too. Its largest result is 0xFFF, so 0xFFFF cannot
    // be mistaken for a real mode.
    return st.st_mode & 07777;
}

namespace {

// Runs in the child and never returns. Failures leave by _exit, so the exit handlers and buffered
// output copied from the test program are not run or written a second time. The codes tell the
// step: 126 for the folder, 125 for the limit, 127 for the exec itself.
[[noreturn]] void ExecTool(const Launch& launch) {
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    if (launch.openFiles != 0) {
        struct rlimit limit = {launch.openFiles, launch.openFiles};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    std::string path = ToolPath();
    std::vector<char*> argv;
    argv.push_back(path.data());
    // execv wants writable char pointers and launch is const, hence the copy. It must be complete
    // before pointers are taken and must live until the exec.
    std::vector<std::string> args = launch.args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace

// The lengths must agree, so "99:99" fits "12:05" but not "1:05". A shape cannot ask for a literal
// 9.
bool MatchesShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

std::string ToolPath() { return std::string(TRESORA_BINARY_DIR) + "/bin/Tresora2CL"; }

Outcome RunTool(std::vector<std::string> args) { return RunTool(Launch{std::move(args), {}, {}, 0, {}}); }

Outcome RunTool(const Launch& launch) {
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // Small enough for the pipe's buffer: written before the program starts.
    if (write(in[1], launch.input.data(), launch.input.size()) != ssize_t(launch.input.size()))
        throw std::runtime_error("input");
    // Closed before the fork so that no process holds the writing end; otherwise the tool would
    // never see the end of its input.
    close(in[1]);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        // dup2 does not copy the close-on-exec flag, so 0, 1 and 2 survive the exec while the pipe
        // ends they came from close.
        dup2(launch.input.empty() ? null : in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        ExecTool(launch);
    }
    close(in[0]);
    // While the parent held a writing end, read would never report the end of the output and the
    // loop below would not finish.
    close(out[1]);
    close(err[1]);
    Outcome o;
    // Both pipes are watched together. Reading one to its end first could hang once the tool
    // filled the other and blocked.
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&o.out, &o.err};
    int live = 2;
    while (live > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe stays in the array without
                // waking the loop.
                fds[i].fd = -1;
                --live;
            }
        }
    }
    int raw = 0;
    // Waiting comes after both outputs have ended, since a tool blocked on a full pipe could not
    // exit.
    waitpid(pid, &raw, 0);
    o.status = StatusOf(raw);
    return o;
}

TerminalRun::TerminalRun(const Launch& launch) {
    m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
    if (m_pid < 0) throw std::runtime_error("forkpty");
    if (m_pid == 0) ExecTool(launch);
}

TerminalRun::~TerminalRun() {
    // Finish sets m_pid to -1 once it has collected the child, so a process number that may be in
    // use again is not killed here.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0) close(m_master);
}

// False covers both a quiet terminal and one that has ended; Finish tells them apart with waitpid.
bool TerminalRun::ReadSome(int timeoutMs) {
    struct pollfd p = {m_master, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(m_master, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the child has gone
    m_output.append(buf, size_t(n));
    return true;
}

// Searches all output since the start, so a text already shown matches at once, even if a later
// repeat was meant. Gives up after 20 seconds.
bool TerminalRun::WaitFor(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        ReadSome(100);
    }
    return true;
}

// Nothing is added to text, so a line to be entered must bring its own newline.
void TerminalRun::Type(const std::string& text) {
    if (write(m_master, text.data(), text.size()) != ssize_t(text.size()))
        throw std::runtime_error("write to terminal");
}

// Returns the exit status, -1 after a signal, or -2 if the run is not over in 60 seconds. In that
// last case m_pid stays set and the destructor kills the child.
int TerminalRun::Finish() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (!ReadSome(100)) {
            int raw = 0;
            pid_t r = waitpid(m_pid, &raw, WNOHANG);
            if (r == m_pid) {
                // Output may have arrived between the last quiet read and the exit, so the rest is
                // drained without waiting.
                while (ReadSome(0)) {
                }
                m_pid = -1;
                m_signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
                return StatusOf(raw);
            }
        }
    }
    return -2;
}

}  // namespace ToolTest
