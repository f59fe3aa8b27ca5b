#pragma once
// Runs the built Tresora2CL as a child process for end-to-end tests.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace ToolTest {

// The password of the tests' runs, and the option that gives it to the tool.
inline const std::string kPassword = "correct horse";
inline const std::string kPasswordOption = "-p" + kPassword;

// Every regular file below root (links not followed) with its contents, by relative path.
std::map<std::string, std::string> Snapshot(const std::string& root);
// The permission bits of path (the link itself for a link); 0xFFFF when it is missing.
unsigned ModeOf(const std::string& path);

struct Outcome {
    int status = -1;  // exit status, or -1 when the program died by a signal
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> args;                           // without the program name
    std::vector<std::pair<std::string, std::string>> env;    // set on top of ours
    std::string cwd;                                         // empty: ours
    unsigned openFiles = 0;  // the descriptor limit (soft and hard) of the run; 0: ours
    std::string input = "";  // what RunTool's standard input holds; empty: /dev/null
};

// True when text has the shape: each '9' of the shape stands for one digit, every other
// character for itself.
bool MatchesShape(const std::string& text, const std::string& shape);

// The program's path in the build tree.
std::string ToolPath();

// Runs the tool with standard input from launch.input (else /dev/null) and collects both
// outputs.
Outcome RunTool(const Launch& launch);
Outcome RunTool(std::vector<std::string> args);

// A run on a pseudo-terminal: standard input, output and error are the terminal.
class TerminalRun {
public:
    explicit TerminalRun(const Launch& launch);
    ~TerminalRun();
    // Waits until the output so far contains text (at most a few seconds); false otherwise.
    bool WaitFor(const std::string& text);
    void Type(const std::string& text);
    // Reads the rest of the output and waits for the end.
    int Finish();
    // The signal that ended the run (after Finish); 0 when it exited.
    int Signal() const { return m_signal; }
    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_output; }

private:
    bool ReadSome(int timeoutMs);
    int m_master = -1;
    pid_t m_pid = -1;
    int m_signal = 0;
    std::string m_output;
};

}  // namespace ToolTest
