#pragma once
// Starting other programs: posix_spawn with an argument vector, never a shell. A name without
// '/' is looked up on PATH. The child gets none of the caller's descriptors beyond the three
// standard ones, and signals back at their defaults. A secret goes to a child only through a
// pipe on its standard input, never through its arguments or environment.
#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::Platform {

class CProcess {
public:
    struct Options {
        bool pipeStdin = false;   // a pipe to the child's standard input (else /dev/null)
        bool pipeStdout = false;  // a pipe from the child's standard output (else inherited)
        CString workingFolder;    // empty: the caller's
    };

    CProcess() = default;
    // Closes the pipes; a child that was not waited for is reaped in the background.
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts argv[0] with argv. False when it could not be started (LastError says why:
    // ENOENT when the program does not exist, for instance).
    bool Start(const std::vector<CString>& argv, const Options& options);
    bool Start(const std::vector<CString>& argv) { return Start(argv, Options()); }
    int LastError() const { return m_error; }
    pid_t Pid() const { return m_pid; }
    bool IsRunning() const { return m_pid > 0; }

    // Writes all of data to the child's standard input. False when the child closed it or
    // ended (the writer ignores SIGPIPE).
    bool WriteStdin(const void* data, size_t size);
    void CloseStdin();
    // Reads the child's standard output until it closes it; bytes beyond maxBytes are read
    // and dropped.
    CString ReadStdout(size_t maxBytes = size_t(1) << 20);

    // Waits for the child to end: its exit code, or -1 when it died by a signal.
    int Wait();
    // Without waiting: true and the exit code (as Wait) once the child has ended.
    bool TryWait(int& exitCode);
    // Lets the child run on; a background thread reaps it when it ends.
    void Detach();

private:
    void ClosePipes() noexcept;

    pid_t m_pid = -1;
    UniqueFd m_stdin;
    UniqueFd m_stdout;
    int m_error = 0;
};

// Runs argv to its end: its exit code, or -1 when it could not be started or died by a signal.
int RunProcess(const std::vector<CString>& argv);
// The same, with the child's standard output collected (at most maxOutput bytes kept).
int RunProcess(const std::vector<CString>& argv, CString& output,
               size_t maxOutput = size_t(1) << 20);

// Starts argv and lets it run on its own (reaped in the background); false when it could not
// be started.
bool StartDetached(const std::vector<CString>& argv);

}  // namespace Tresora::Platform
