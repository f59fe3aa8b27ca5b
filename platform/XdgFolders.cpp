/*
 * Works out the current user's base folders from environment variables and creates the program's
 * own folders with restricted access. Each base folder is its variable's value when that is an
 * absolute path, else a fixed suffix below the home folder. ConfigFolder and StateFolder pass the
 * path they build through EnsurePrivateFolder on every call, so the caller gets either a checked
 * folder or an exception. No result is kept between calls.
 */
#include "platform/XdgFolders.h"

#include <errno.h>
#include <stdio.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::Platform {

namespace {
CString FromEnvOr(const char* name, const char* fallbackBelowHome) {
    const char* v = getenv(name);
    // The rules say a relative value is invalid and must be ignored.
    if (v && v[0] == '/') return v;
    return HomeFolder() + fallbackBelowHome;
}
}  // namespace

CString HomeFolder() {
    const char* h = getenv("HOME");
    if (h && h[0] == '/') return h;
    // Reached when HOME is unset, empty or relative; the account's entry for the real user id is
    // asked instead.
    struct passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

CString XdgConfigHome() { return FromEnvOr("XDG_CONFIG_HOME", "/.config"); }
CString XdgStateHome() { return FromEnvOr("XDG_STATE_HOME", "/.local/state"); }
CString XdgDataHome() { return FromEnvOr("XDG_DATA_HOME", "/.local/share"); }

CString XdgDocumentsFolder() {
    const CString home = HomeFolder();
    // "/" is also HomeFolder's last resort, so it counts as having no home.
    if (home.empty() || home == "/") return CString();
    CString result = home + "/Documents";
    FILE* f = fopen((XdgConfigHome() + "/user-dirs.dirs").c_str(), "r");
    if (!f) return result;
    char line[4096];
    // The loop runs to the end of the file, so the last usable line wins and an unusable one
    // leaves the earlier result.
    while (fgets(line, sizeof line, f)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (text.compare(0, key.size(), key) != 0) continue;
        std::string value = text.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // The file allows only "$HOME/..." or an absolute path.
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') result = value;
    }
    fclose(f);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

void EnsurePrivateFolder(const CString& path, unsigned mode) {
    std::error_code ec;
    // An error here is not reported: if a parent is still missing, mkdir below fails and that is
    // thrown.
    if (path.find('/') != CString::npos) std::filesystem::create_directories(FolderOf(path), ec);
    // EEXIST says only that something has this name; the checks below decide whether it is
    // acceptable.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        throw CFileException(CFileException::CauseFromErrno(errno), errno, path);
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.c_str(), &st) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), errno, path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw CFileException(CFileException::accessDenied, EPERM, path);
    // The umask may have removed bits from a new folder, and an existing one may have any mode, so
    // the exact mode is set here when it differs.
    if ((st.st_mode & 07777) != mode && ::chmod(path.c_str(), mode) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), errno, path);
}

CString ConfigFolder() {
    CString f = XdgConfigHome() + "/tresora2pro";
    EnsurePrivateFolder(f);
    return f;
}

CString StateFolder() {
    CString f = XdgStateHome() + "/tresora2pro";
    EnsurePrivateFolder(f);
    return f;
}

}  // namespace Tresora::Platform
