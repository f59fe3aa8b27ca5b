#include "tests/support/ProgramRun.h"

#include <chrono>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

std::string BuiltProgram(const std::string& name) {
    return std::string(TRESORA_BINARY_DIR) + "/bin/" + name;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, bool keepDisplay) {
    int in[2];
    if (::pipe(in) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        // GTK, fontconfig and D-Bus keep allocations until exit; a sanitizer build of the
        // program would count them as its leaks.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (!keepDisplay) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    return pid;
}

int EndOf(pid_t pid) {
    if (pid <= 0) return -1;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    bool over = true;
    if (fd >= 0) {
        pollfd ended{fd, POLLIN, 0};
        over = ::poll(&ended, 1, 60'000) == 1;
        ::close(fd);
    }
    if (!over) ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return over ? status : -1;
}

bool WindowShows(pid_t pid, const std::string& name) {
    // xdotool gives up with an X error when a window it looks at goes away meanwhile (another
    // test's): such a search is made again; its own minute running out (124) is the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        const std::string command = "timeout " + std::to_string(std::max<long>(1, left.count())) +
                                    " xdotool search --sync --onlyvisible --all --pid " + std::to_string(pid) +
                                    " --name '^" + name + "$' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status == 0) return true;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 124) return false;
    }
    return false;
}

}  // namespace TestSupport
