/*
 * Gives a test scratch folders that vanish with their object, whole-file reads and writes that
 * throw when the file cannot be opened, and a forked child that runs a function without root
 * rights. The folders sit below TestRoot(), so that root must be set before the first TempDir is
 * made.
 */
#include "tests/support/TempDir.h"

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

TempDir::TempDir() {
    std::string tmpl = TestRoot() + "/tmp/t.XXXXXX";
    std::filesystem::create_directories(TestRoot() + "/tmp");
    // mkdtemp needs the parent folder to exist and writes the final name over the six X in tmpl,
    // so m_path is taken only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must not stop the cleanup.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because permissions() follows them and would change a folder outside
        // the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << data;
}

int RunAsUnprivileged(int (*fn)(void*), void* arg) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            struct passwd* pw = getpwnam("nobody");
            uid_t uid = pw ? pw->pw_uid : 65534;
            gid_t gid = pw ? pw->pw_gid : 65534;
            // The user goes last: once setuid has given up root, the groups can no longer be
            // changed. Status 99 tells the caller that the drop failed and fn never ran.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(99);
        }
        // _exit skips the exit handlers and stream buffers inherited from the test process. Only
        // the low eight bits of fn's result reach the parent, so 256 would arrive as 0.
        _exit(fn(arg));
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace TestSupport
