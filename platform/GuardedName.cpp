#include "platform/GuardedName.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/PathParts.h"
#include "platform/Random.h"

namespace Tresora::Platform {

namespace {

// A fresh hidden name beside path, of the shape a later run takes for a leftover output.
CString AsideName(const CString& path) {
    const CString folder = FolderOf(path);
    return (folder.empty() ? CString(".") : folder) + (folder == "/" ? "." : "/.") + RandomHex(16) + ".tmp";
}

bool Rename(const CString& from, const CString& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
}

}  // namespace

NameCheck IsFile(dev_t device, ino_t inode) {
    return [device, inode](const struct stat& found) { return found.st_dev == device && found.st_ino == inode; };
}

int MoveBackBeside(const CString& from, const CString& name) {
    if (Rename(from, name, RENAME_NOREPLACE)) return 0;
    for (int n = 1; errno == EEXIST && n < 100; ++n)
        if (Rename(from, name + "~" + std::to_string(n), RENAME_NOREPLACE)) return 0;
    return errno;
}

int RemoveIfAccepted(const CString& path, const NameCheck& check) {
    CString aside;
    int err = EEXIST;
    for (int attempt = 0; attempt < 8 && err == EEXIST; ++attempt) {
        aside = AsideName(path);
        err = Rename(path, aside, RENAME_NOREPLACE) ? 0 : errno;
    }
    if (err == EINVAL) {
        // No exclusive rename on this file system: the look first, then the deletion.
        struct stat found;
        if (::lstat(path.c_str(), &found) != 0) return errno;
        if (!check(found)) return ESTALE;
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }
    if (err != 0) return err;
    struct stat found;
    if (::lstat(aside.c_str(), &found) == 0 && check(found)) return ::unlink(aside.c_str()) == 0 ? 0 : errno;
    // A file saved under the name just before it was moved: it goes back.
    MoveBackBeside(aside, path);
    return ESTALE;
}

int ReplaceIfAccepted(const CString& from, const CString& path, const NameCheck& check) {
    struct stat ours;
    if (::lstat(from.c_str(), &ours) != 0) return errno;
    if (!Rename(from, path, RENAME_EXCHANGE)) {
        const int err = errno;
        if (err == ENOENT) return ESTALE;  // nothing under the name any more
        if (err != EINVAL) return err;
        // No swapping on this file system: the look first, then the rename over it.
        struct stat found;
        if (::lstat(path.c_str(), &found) != 0) return errno == ENOENT ? ESTALE : errno;
        if (!check(found)) return ESTALE;
        return ::rename(from.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    struct stat found;
    if (::lstat(from.c_str(), &found) == 0 && check(found)) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    // Not the file meant (a save landed just before the swap): it goes back, and the new file
    // comes out again. Should yet another save have taken the name meanwhile, that one comes
    // out instead: the newest save goes back under the name and the other beside it, never
    // under a hidden name.
    if (!Rename(from, path, RENAME_EXCHANGE)) {
        MoveBackBeside(from, path);
        return ESTALE;
    }
    struct stat back;
    if (::lstat(from.c_str(), &back) == 0 && (back.st_dev != ours.st_dev || back.st_ino != ours.st_ino)) {
        Rename(from, path, RENAME_EXCHANGE);
        MoveBackBeside(from, path);
    }
    return ESTALE;
}

}  // namespace Tresora::Platform
