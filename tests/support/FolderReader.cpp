/*
 * Runs the folder reader as a child process with a pipe to its input and one from its output.
 * Construction waits for the child's first line and compares it with the expected word. Stop
 * closes the input, which ends the child, then reads its count and collects the process.
 */
#include "tests/support/FolderReader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace TestSupport {

namespace {

// One line of the program's output; empty when it ended first.
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

FolderReader::FolderReader(const std::vector<std::string>& args, const std::string& ready) {
    int in[2], out[2];
    // Close-on-exec keeps the pipes' original ends out of the child; holding the write end of its
    // own input, it would never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    const std::string program = std::string(TRESORA_BINARY_DIR) + "/tests/tresora_folder_reader";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (!started) return;
    m_pid = pid;
    m_ready = ReadLine(m_out) == ready;
}

// The source is left with -1 everywhere, so its destructor neither closes the pipes nor waits for
// the child.
FolderReader::FolderReader(FolderReader&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_in(std::exchange(other.m_in, -1)),
      m_out(std::exchange(other.m_out, -1)), m_ready(other.m_ready) {}

long FolderReader::Stop() {
    // Comes first: the child prints its count only after its input ends. A second call finds only
    // -1 and returns -1.
    if (m_in >= 0) ::close(std::exchange(m_in, -1));
    long opened = -1;
    if (m_out >= 0) {
        const std::string line = ReadLine(m_out);
        if (line.rfind("opened ", 0) == 0) opened = std::strtol(line.c_str() + 7, nullptr, 10);
        ::close(std::exchange(m_out, -1));
    }
    if (m_pid > 0) ::waitpid(std::exchange(m_pid, -1), nullptr, 0);
    return opened;
}

FolderReader::~FolderReader() { Stop(); }

}  // namespace TestSupport
