/*
 * Answers, from a fresh look through /proc, which other processes hold on to a folder and whether
 * one may still write to a given file. ProcessesUsing and OpenForWritingElsewhere walk the numeric
 * entries of /proc and hand each process folder to a test of their own: UsesFolder compares paths,
 * WritesTo compares device and inode. Both tests go through the descriptors and then the mappings,
 * since a mapping outlives the descriptor it was made from. A process whose links and mappings
 * cannot be read gives no match, and the answer holds only for the moment of the walk.
 */
#include "platform/ProcessHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/UniqueFd.h"

namespace Tresora::Platform {
namespace {

// True when path is folder or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    // A path shorter than folder already differs here, so the index on the next line stays within
    // the text.
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // The character after the prefix must be a slash: for folder /a/b, /a/b/c matches but /a/bc
    // does not.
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
    // A link that cannot be read, as when the process has just ended, counts as not below the
    // folder.
    if (n <= 0) return false;
    // readlink writes no terminator; the byte held back in the call above leaves room for it.
    buf[n] = '\0';
    std::string target(buf);
    StripDeleted(target);
    return IsAtOrBelow(target, folder);
}

bool UsesFolder(const std::string& procDir, const std::string& folder) {
    if (LinkIsBelow(procDir + "/cwd", folder)) return true;
    std::string fdDir = procDir + "/fd";
    if (const UniqueDir d{::opendir(fdDir.c_str())}) {
        while (dirent* e = ::readdir(d.get())) {
            if (e->d_name[0] == '.') continue;
            if (LinkIsBelow(fdDir + "/" + e->d_name, folder)) return true;
        }
    }
    std::ifstream maps(procDir + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The fields before the path hold no slash, so the first one starts the path; taking the
        // rest of the line keeps spaces in names. Anonymous mappings and entries such as [heap]
        // have none and are passed over.
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        StripDeleted(path);
        if (IsAtOrBelow(path, folder)) return true;
    }
    return false;
}

// The access mode an open descriptor was opened with, from its fdinfo; -1 when unknown.
int AccessModeOf(const std::string& fdInfo) {
    std::ifstream info(fdInfo);
    std::string line;
    // The flags are printed in octal: "flags: 0100002" masked with O_ACCMODE gives 2, which is
    // O_RDWR.
    while (std::getline(info, line))
        if (line.rfind("flags:", 0) == 0) return int(std::strtol(line.c_str() + 6, nullptr, 8) & O_ACCMODE);
    return -1;
}

bool WritesTo(const std::string& procDir, dev_t device, ino_t inode) {
    const std::string fdDir = procDir + "/fd";
    if (const UniqueDir d{::opendir(fdDir.c_str())}) {
        while (dirent* e = ::readdir(d.get())) {
            if (e->d_name[0] == '.') continue;
            struct stat st;
            // stat follows the descriptor's link to the open file itself, so the match holds even
            // after the file was renamed or removed.
            if (::stat((fdDir + "/" + e->d_name).c_str(), &st) != 0 || st.st_dev != device || st.st_ino != inode)
                continue;
            // Unknown counts as writing: only a descriptor known to be read-only is a reader's.
            if (AccessModeOf(procDir + "/fdinfo/" + e->d_name) != O_RDONLY) return true;
        }
    }
    // "address perms offset major:minor inode path": a shared writable mapping of the file.
    std::ifstream maps(procDir + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        char perms[8] = {};
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        // The starred fields are read but not counted, hence 4; %7s leaves room for the terminator
        // in perms.
        if (std::sscanf(line.c_str(), "%*s %7s %*s %x:%x %llu", perms, &major, &minor, &node) != 4) continue;
        // "rw-s" passes. "rw-p" does not, because writes to a private mapping never reach the
        // file.
        if (perms[1] == 'w' && perms[3] == 's' && node == inode && makedev(major, minor) == device) return true;
    }
    return false;
}

std::string Canonical(const CString& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    // A folder that cannot be resolved is compared as the caller spelled it.
    if (!real) return folder;
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

std::vector<pid_t> ProcessesUsing(const CString& folder, pid_t except) {
    std::vector<pid_t> out;
    // The links in /proc show resolved paths, so a folder named through a symbolic link has to be
    // resolved before it can match. Trailing slashes go because IsAtOrBelow looks for the slash
    // right after the folder's text.
    std::string target = Canonical(folder);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const UniqueDir proc(::opendir("/proc"));
    if (!proc) return out;
    while (dirent* e = ::readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only names that are a positive number throughout are processes; "self" parses as 0 and
        // is skipped.
        if (pid <= 0 || *end != '\0' || pid == except) continue;
        if (UsesFolder(std::string("/proc/") + e->d_name, target)) out.push_back(pid_t(pid));
    }
    return out;
}

bool FolderInUseByOthers(const CString& folder) {
    return !ProcessesUsing(folder, ::getpid()).empty();
}

bool OpenForWritingElsewhere(dev_t device, ino_t inode) {
    const UniqueDir proc(::opendir("/proc"));
    if (!proc) return false;
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self) continue;
        if (WritesTo(std::string("/proc/") + e->d_name, device, inode)) return true;
    }
    return false;
}

}  // namespace Tresora::Platform
