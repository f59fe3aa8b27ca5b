#include "platform/ProcessHolders.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace Tresora::Platform {
namespace {

// True when path is folder or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// A removed file shows as "<path> (deleted)"; it still lies where it was.
void StripDeleted(std::string& path) {
    static const std::string kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
}

bool LinkIsBelow(const std::string& link, const std::string& folder) {
    char buf[4096];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    std::string target(buf);
    StripDeleted(target);
    return IsAtOrBelow(target, folder);
}

bool UsesFolder(const std::string& procDir, const std::string& folder) {
    if (LinkIsBelow(procDir + "/cwd", folder)) return true;
    std::string fdDir = procDir + "/fd";
    if (DIR* d = ::opendir(fdDir.c_str())) {
        bool found = false;
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (LinkIsBelow(fdDir + "/" + e->d_name, folder)) {
                found = true;
                break;
            }
        }
        ::closedir(d);
        if (found) return true;
    }
    std::ifstream maps(procDir + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        StripDeleted(path);
        if (IsAtOrBelow(path, folder)) return true;
    }
    return false;
}

std::string Canonical(const CString& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return folder;
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

std::vector<pid_t> ProcessesUsing(const CString& folder, pid_t except) {
    std::vector<pid_t> out;
    std::string target = Canonical(folder);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == except) continue;
        if (UsesFolder(std::string("/proc/") + e->d_name, target)) out.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return out;
}

bool FolderInUseByOthers(const CString& folder) {
    return !ProcessesUsing(folder, ::getpid()).empty();
}

}  // namespace Tresora::Platform
