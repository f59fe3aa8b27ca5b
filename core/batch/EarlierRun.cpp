#include "core/batch/EarlierRun.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptBuffer.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "platform/PathParts.h"
#include "platform/UniqueFd.h"
#include "platform/WipedBytes.h"

namespace Tresora::Batch::EarlierRun {

namespace {

// The whole of a regular file of at most DurableBatch::kMaxBytes, unchanged while it was read.
bool ReadSmall(const CString& path, Platform::WipedText& out, struct stat& st) {
    const Platform::UniqueFd file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return false;
    const int fd = file.Get();
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= Security::DurableBatch::kMaxBytes;
    if (ok) {
        out.assign(size_t(st.st_size), '\0');
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += size_t(n);
        }
        struct stat after;
        ok = ok && ::fstat(fd, &after) == 0 && after.st_size == st.st_size &&
             after.st_mtim.tv_sec == st.st_mtim.tv_sec && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    }
    if (!ok) out.Wipe();
    return ok;
}

// Whether the encrypted bytes open with password and hold exactly plain; name receives the
// stored file name.
bool Holds(const CString& encrypted, const CString& password, const CString& plain, CString& name) {
    Platform::WipedText opened;
    CString hint;
    return Security::DecryptBuffer(encrypted, password, opened, hint, name) == 0 && opened == plain;
}

// The earlier run may have been killed before its output's name reached the disk: the output
// and its folder are synced before the source goes.
bool MadeDurable(const CString& path) {
    const Platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd && ::fsync(fd.Get()) == 0 &&
           Security::EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(path));
}

}  // namespace

bool Encrypted(const CString& path, const CString& password, CString& output, struct stat& read) {
    const CString t2p = path + Security::kEncryptedExtension;
    struct stat st;
    // The usual case, at the cost of one look: no encrypted file of that name.
    if (::lstat(t2p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    Platform::WipedText plain, encrypted;
    CString name;
    bool same = ReadSmall(path, plain, read) && ReadSmall(t2p, encrypted, st) &&
                Holds(encrypted, password, plain, name) &&
                name == Tresora::Platform::FileNameOf(path);
    plain.Wipe();
    if (!same || !MadeDurable(t2p)) return false;
    output = t2p;
    return true;
}

bool Decrypted(const CString& path, const CString& password, CString& output, struct stat& read) {
    Platform::WipedText encrypted, plain;
    CString name;
    struct stat st;
    // The usual case, at the cost of one look: no file of the name without ".t2p" (a made-up
    // name is never recognised).
    const size_t ext = strlen(Security::kEncryptedExtension);
    if (path.size() <= ext || path.compare(path.size() - ext, ext, Security::kEncryptedExtension) != 0 ||
        ::lstat(path.substr(0, path.size() - ext).c_str(), &st) != 0)
        return false;
    if (!ReadSmall(path, encrypted, read)) return false;
    Platform::WipedText opened;
    CString hint;
    bool same = Security::DecryptBuffer(encrypted, password, opened, hint, name) == 0 && !name.empty() &&
                name.find('/') == CString::npos && name != "." && name != "..";
    if (same) {
        const CString folder = Tresora::Platform::FolderOf(path);
        const CString beside = folder + (folder == "/" ? "" : "/") + name;
        same = beside != path && ReadSmall(beside, plain, st) && plain == opened && MadeDurable(beside);
        if (same) output = beside;
    }
    return same;
}

}  // namespace Tresora::Batch::EarlierRun
