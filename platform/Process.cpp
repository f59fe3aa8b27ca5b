/*
 * Starts a child program with posix_spawn, carries its piped input and output, and reaps it. Start
 * prepares pipes, file actions and signals, then keeps the pid and this side's pipe ends. An m_pid
 * above 0 marks a child still to be reaped; Wait, TryWait and Detach clear it, after which Start
 * can be used again. The free functions at the end run these steps on a local CProcess.
 */
#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

extern char** environ;

namespace Tresora::Platform {

namespace {

// Exit codes run from 0 to 255, so -1 cannot be mistaken for one.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for pid, retrying when a signal interrupts; the exit code or -1.
int WaitFor(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) return ExitCodeOf(status);
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

// With SIGPIPE ignored, writing to a child that closed its input fails with EPIPE instead of
// ending this process. The setting is process-wide and stays.
void IgnoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Owns the spawn attribute objects for the length of one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// A close-on-exec pipe; false with errno when the system refuses one.
bool OpenPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    // Without close-on-exec, a program started from another thread could inherit a pipe end and
    // hold it open, so the reader would not see the end of the data.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    return true;
}

}  // namespace

CProcess::~CProcess() {
    // Closing the pipes first gives a child that reads its input to the end the chance to finish.
    ClosePipes();
    if (m_pid > 0) Detach();
}

void CProcess::ClosePipes() noexcept {
    m_stdin.Reset();
    m_stdout.Reset();
}

bool CProcess::Start(const std::vector<CString>& argv, const Options& options) {
    m_error = 0;
    // A child not yet reaped must be waited for or detached first, since overwriting m_pid would
    // lose it.
    if (m_pid > 0 || argv.empty() || argv[0].empty()) {
        m_error = EINVAL;
        return false;
    }
    UniqueFd inRead, inWrite, outRead, outWrite;
    if ((options.pipeStdin && !OpenPipe(inRead, inWrite)) ||
        (options.pipeStdout && !OpenPipe(outRead, outWrite))) {
        m_error = errno;
        return false;
    }
    if (options.pipeStdin) IgnoreSigpipe();

    SpawnSetup s;
    // File actions run in the child in the order they are added: the pipe ends are copied onto
    // descriptors 0 and 1 before everything from 3 up is closed.
    if (options.pipeStdin)
        posix_spawn_file_actions_adddup2(&s.actions, inRead.Get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.pipeStdout)
        posix_spawn_file_actions_adddup2(&s.actions, outWrite.Get(), STDOUT_FILENO);
    // Nothing of ours beyond the standard descriptors reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
    // The folder changes before the program is executed, so a relative argv[0] containing '/' is
    // looked up from workingFolder.
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&s.actions, options.workingFolder.c_str());

    // Signals we ignore would stay ignored in the child; it starts with the defaults and
    // nothing blocked.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings in argv, which outlive the spawn call.
    for (const CString& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = argv[0].find('/') == CString::npos
                 ? ::posix_spawnp(&pid, args[0], &s.actions, &s.attr, args.data(), environ)
                 : ::posix_spawn(&pid, args[0], &s.actions, &s.attr, args.data(), environ);
    // The spawn functions return the error number instead of setting errno.
    if (rc != 0) {
        m_error = rc;
        return false;
    }
    m_pid = pid;
    // The child's ends are the child's alone now.
    m_stdin = std::move(inWrite);
    m_stdout = std::move(outRead);
    // inRead and outWrite close on return. If outWrite stayed open here, ReadStdout would wait for
    // an end of file that never comes.
    return true;
}

bool CProcess::WriteStdin(const void* data, size_t size) {
    if (!m_stdin) return false;
    const char* p = static_cast<const char*>(data);
    // A pipe may take only part of the data, so the loop goes on from where the last write
    // stopped.
    while (size > 0) {
        ssize_t n = ::write(m_stdin.Get(), p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

void CProcess::CloseStdin() { m_stdin.Reset(); }

CString CProcess::ReadStdout(size_t maxBytes) {
    CString out;
    if (!m_stdout) return out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(m_stdout.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        // With maxBytes 5000 and reads of 4096 bytes, the first keeps 4096, the second 904 and
        // later ones 0. Reading on keeps the child from blocking on a full pipe.
        size_t keep = out.size() < maxBytes ? std::min(size_t(n), maxBytes - out.size()) : 0;
        out.append(buf, keep);
    }
    m_stdout.Reset();
    return out;
}

int CProcess::Wait() {
    if (m_pid <= 0) return -1;
    // A child reading until end of file would otherwise wait for input while this process waits
    // for it.
    CloseStdin();
    int code = WaitFor(m_pid);
    m_pid = -1;
    return code;
}

bool CProcess::TryWait(int& exitCode) {
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // A waitpid error also counts as ended, with -1, so a polling caller does not loop forever.
    exitCode = r == m_pid ? ExitCodeOf(status) : -1;
    m_pid = -1;
    return true;
}

void CProcess::Detach() {
    if (m_pid <= 0) return;
    pid_t pid = m_pid;
    m_pid = -1;
    // The thread gets a copy of the pid because the object may be gone before the child ends.
    std::thread([pid] { WaitFor(pid); }).detach();
}

int RunProcess(const std::vector<CString>& argv) {
    CProcess p;
    if (!p.Start(argv)) return -1;
    return p.Wait();
}

int RunProcess(const std::vector<CString>& argv, CString& output, size_t maxOutput) {
    output.clear();
    CProcess p;
    CProcess::Options o;
    o.pipeStdout = true;
    if (!p.Start(argv, o)) return -1;
    // Output is read before waiting: a child blocked on a full pipe would not end, and Wait would
    // not return.
    output = p.ReadStdout(maxOutput);
    return p.Wait();
}

bool StartDetached(const std::vector<CString>& argv) {
    CProcess p;
    if (!p.Start(argv)) return false;
    p.Detach();
    return true;
}

}  // namespace Tresora::Platform
