/*
 * Finds or creates the user's private runtime folder and explains what is wrong with one that
 * fails the test. PrivateRuntimeFolder picks a base from the environment, and MakeOrCheck creates
 * the folder there and has IsPrivateFolder judge it, whether new or old. PrivateFolderProblem
 * checks the same conditions one by one to word a message.
 */
#include "platform/RuntimeFolder.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/File.h"

namespace Tresora::Platform {

bool IsPrivateFolder(const CString& path) {
    struct stat st;
    // lstat looks at the name itself, so a link to a perfectly good folder is still refused.
    if (::lstat(path.c_str(), &st) != 0) return false;
    // Only the rights of group and others are tested: 0700 passes, 0750 leaves 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

CString PrivateFolderProblem(const CString& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "The folder " + path + " could not be created (" + std::strerror(errno) +
               "). Check that its parent folder exists and that you may write to it.";
    // Comes before the folder test, which a link would fail as well and then get the less exact
    // message.
    if (S_ISLNK(st.st_mode))
        return path + " is a symbolic link, not a folder of its own. Remove the link (rm " + path +
               "); the folder is made again at the next start.";
    if (!S_ISDIR(st.st_mode))
        return path + " is not a folder. Remove it (rm " + path +
               "); the folder is made again at the next start.";
    if (st.st_uid != ::geteuid())
        return "The folder " + path + " belongs to another user (user id " +
               std::to_string(st.st_uid) +
               "). Have it removed; the folder is made again at the next start.";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        // The mask drops the file type bits, so a folder open for reading shows as 0755.
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return "The folder " + path + " is open to other users (mode " + mode +
               "). Make it private with: chmod 700 " + path;
    }
    return CString();
}

namespace {
// Makes the folder when missing; never changes the mode of an existing one, since an
// existing folder with loose rights might have been prepared by someone else.
bool MakeOrCheck(const CString& path) {
    // EEXIST says only that something has the name, be it a link or a file; the check below
    // decides.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateFolder(path);
}

bool UsableBase(const char* dir) {
    // Unset, empty and relative values are all refused here.
    if (!dir || dir[0] != '/') return false;
    struct stat st;
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0;
}
}  // namespace

CString PrivateRuntimeFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (UsableBase(runtime)) {
        CString f = CString(runtime) + "/Tresora2Pro";
        if (MakeOrCheck(f)) return f;
        // A usable runtime folder settles the choice: if the private folder in it is refused,
        // there is no fallback to the temporary folder.
        throw CFileException(CFileException::accessDenied, EPERM, f);
    }
    const char* tmp = getenv("TMPDIR");
    CString base = UsableBase(tmp) ? CString(tmp) : CString("/tmp");
    // The temporary folder may be shared, so the user id keeps the users' names apart.
    CString f = base + "/Tresora2Pro-" + std::to_string(::geteuid());
    if (MakeOrCheck(f)) return f;
    throw CFileException(CFileException::accessDenied, EPERM, f);
}

// Creates the folder if need be, or throws as PrivateRuntimeFolder does; the named file itself is
// not created.
CString PrivateRuntimePath(const CString& name) { return PrivateRuntimeFolder() + "/" + name; }

}  // namespace Tresora::Platform
