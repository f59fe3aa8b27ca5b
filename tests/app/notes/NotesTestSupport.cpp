/*
 * Prepares settings and notes for the notes tests and runs outside programs for them. The folder
 * goes into the shared RegistrySettings instance, so it stays in force until something sets it
 * again. Programs get their standard streams as files in a temporary folder, so large output
 * cannot block on a full pipe.
 */
#include "tests/app/notes/NotesTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/settings/RegistrySettings.h"
#include "tests/support/TempDir.h"

namespace NotesTest {

void UseFolder(const std::string& folder) {
    // back() needs a non-empty folder.
    RegistrySettings::Instance().noteloc = folder.back() == '/' ? folder : folder + "/";
}

Tresora::SecureNotePtr Note(int32_t id, const std::string& title, int32_t category,
                            const std::string& details, const std::string& rtf) {
    return std::make_shared<Tresora::SecureNote>(id, title, category, details, rtf);
}

std::string Describe(const std::vector<Tresora::SecureNotePtr>& notes) {
    std::string s;
    for (const auto& n : notes)
        s += std::to_string(n->id) + "\t" + std::to_string(n->category) + "\t" + n->title + "\n";
    return s;
}

RunResult RunProgram(const std::vector<std::string>& args, const std::string& input) {
    TestSupport::TempDir io;
    const std::string in = io / "in", out = io / "out", err = io / "err";
    TestSupport::WriteFile(in, input);
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
            e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(i, 0), dup2(o, 1), dup2(e, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so args[0] must be the program's path.
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips destructors and the flushing of stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = TestSupport::ReadFile(out);
    r.err = TestSupport::ReadFile(err);
    return r;
}

}  // namespace NotesTest
