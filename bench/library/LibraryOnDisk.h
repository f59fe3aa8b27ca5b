#pragma once
// What the library benchmarks that load from disk share: n empty files in folders of 1,000
// below root with a library of them in ten folders, and the process's memory figures.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/LibraryStore.h"

namespace LibraryBenchDisk {

// Makes the files and fills model with their entries (paths, when given, gets each path), in
// folders "K0" to "K9" by turns, or all in folderKey when one is given.
inline bool MakeFiles(const std::string& root, size_t n, CSADirRead& model,
                      std::vector<CString>* paths = nullptr, const CString& folderKey = CString()) {
    std::filesystem::remove_all(root);
    if (paths) paths->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string folder = root + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0) std::filesystem::create_directories(folder);
        const std::string path = folder + "/document number " + std::to_string(i) + ".t2p";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::perror(path.c_str());
            return false;
        }
        ::close(fd);
        if (paths) paths->push_back(path);
        CSADirRead::CSAFileEntry e;
        e.path = path;
        e.name = path.substr(path.rfind('/') + 1);
        e.encrypted = true;
        e.typeName = "Tresora encrypted file";
        const CString key = folderKey.empty() ? "K" + std::to_string(i % 10) : folderKey;
        e.folderKey = key;
        model.addFileToLibrary(e, key);
    }
    return true;
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// Starts the peak (VmHWM) afresh from what the process holds now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs this program again as `self --measure-load argument` and gives what it printed; false
// when it did not end with 0.
inline bool RunMeasuringChild(const std::string& argument, std::string& printed) {
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl("/proc/self/exe", "/proc/self/exe", "--measure-load", argument.c_str(), nullptr);
        _exit(127);
    }
    ::close(out[1]);
    printed.clear();
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace LibraryBenchDisk
