#include "core/shred/CSecureDelete.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/settings/CRegValueBase.h"
#include "platform/File.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/progress/ReplaceableHook.h"
#include "core/shred/ShredPath.h"

using Tresora::ShredUtils::Detail::kNotRegularFileText;
using Tresora::ShredUtils::Detail::ShredPath;

namespace {

// Zeros for every overwrite of the process; static storage, so it needs no setting up and
// cannot fail, and two threads shredding at once only ever read it.
const char kZeros[CSecureDelete::kPieceSize] = {};

CSecureDelete::Io& RealIo() {
    static CSecureDelete::Io io;
    return io;
}

Tresora::Detail::ReplaceableHook<void(const CString&)>& Sink() {
    static Tresora::Detail::ReplaceableHook<void(const CString&)> hook;
    return hook;
}

void DefaultSink(const CString& message) {
    fputs(message.c_str(), stderr);
    fflush(stderr);
}

void Deliver(const CString& message) {
    if (auto sink = Sink().Get()) (*sink)(message);
    else DefaultSink(message);
}

// Hides a progress item this shredder showed, on every way out.
class ShownProgress {
public:
    explicit ShownProgress(Tresora::UI::ProgressItem* item) : m_item(item) {}
    ~ShownProgress() {
        if (m_item) m_item->Show(0);
    }
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;
    Tresora::UI::ProgressItem* Item() const { return m_item; }

private:
    Tresora::UI::ProgressItem* m_item;
};

// Gives a read-only file that the shredder made writable its mode back on every way out,
// except where the file is gone or the name no longer holds the file that was changed.
class RestoredMode {
public:
    RestoredMode(int dirFd, const char* name, mode_t mode) : m_dirFd(dirFd), m_name(name), m_mode(mode) {}
    ~RestoredMode() {
        if (!m_changed) return;
        if (m_fd >= 0) ::fchmod(m_fd, m_mode);
        else ::fchmodat(m_dirFd, m_name, m_mode, AT_SYMLINK_NOFOLLOW);
    }
    RestoredMode(const RestoredMode&) = delete;
    RestoredMode& operator=(const RestoredMode&) = delete;

    // Adds the owner's write permission by the name; false with errno set when refused.
    bool MakeWritable() {
        if (::fchmodat(m_dirFd, m_name, m_mode | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0) return false;
        m_changed = true;
        return true;
    }
    // From now on the mode goes back through the open file, whatever its name becomes.
    void Through(int fd) { m_fd = fd; }
    // Nothing to give back: the file is gone, or the one changed is no longer known.
    void Dismiss() { m_changed = false; }

private:
    int m_dirFd;
    const char* m_name;
    mode_t m_mode;
    int m_fd = -1;
    bool m_changed = false;
};

}  // namespace

// ---------------------------------------------------------------- Io

ssize_t CSecureDelete::Io::WriteAt(int fd, const void* data, size_t size, int64_t offset) {
    return ::pwrite(fd, data, size, off_t(offset));
}

int CSecureDelete::Io::RenameNoReplace(int dirFd, const char* from, const char* to) {
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // File systems without the flag: a new link never replaces a name either.
    if (::linkat(dirFd, from, dirFd, to, 0) != 0) return -1;
    if (::unlinkat(dirFd, from, 0) != 0) {
        int err = errno;
        ::unlinkat(dirFd, to, 0);
        errno = err;
        return -1;
    }
    return 0;
}

int CSecureDelete::Io::Unlink(int dirFd, const char* name) { return ::unlinkat(dirFd, name, 0); }

// ---------------------------------------------------------------- CSecureDelete

CSecureDelete::CSecureDelete() : io(&RealIo()) {
    CRegDWORD setting("Software\\Tresora2Pro\\ShredPasses", 0, 1);
    unsigned long value = setting;
    if (value == 0) {
        setting = 1;
        value = 1;
    }
    // A hand-edited value far above what the options offer would make every shred (and so
    // every encryption) run for hours; the stored value is left as it is.
    passes = uint32_t(std::min<unsigned long>(value, kMaxPasses));
}

CSecureDelete::~CSecureDelete() = default;

void CSecureDelete::SetIo(Io* replacement) { io = replacement ? replacement : &RealIo(); }

CSecureDelete::ErrorSink CSecureDelete::SetErrorSink(ErrorSink sink) {
    return Sink().Set(std::move(sink));
}

void CSecureDelete::ReportError(const CString& reason, const CString& path) {
    Deliver("An error occured while processing file: " + path + "\n" + reason + "\n");
}

void CSecureDelete::ReportError(int error, const CString& path) {
    char buf[256];
    // The GNU strerror_r returns the text, which need not be in buf.
    ReportError(CString(strerror_r(error, buf, sizeof buf)), path);
}

CString CSecureDelete::FillerName(const CString& path) {
    size_t start = path.rfind('/');
    start = start == CString::npos ? 0 : start + 1;
    CString filler = path;
    for (size_t i = start; i < filler.size(); ++i)
        if (filler[i] != '.') filler[i] = 'A';
    return filler;
}

bool CSecureDelete::OverwriteRange(int fd, int64_t offset, size_t n, int& error) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
        size_t done = 0;
        while (done < n) {
            size_t chunk = std::min(n - done, kPieceSize);
            ssize_t w = io->WriteAt(fd, kZeros, chunk, offset + int64_t(done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = errno;
                return false;
            }
            if (w == 0) {
                error = ENOSPC;
                return false;
            }
            done += size_t(w);
        }
    }
    return true;
}

bool CSecureDelete::OverwriteFile(int fd, int64_t size, int& error) {
    // The last byte first, so that the file's length is never extended by what follows.
    if (!OverwriteRange(fd, size - 1, 1, error)) return false;
    const int64_t rest = size - 1;

    ShownProgress shown(progress && rest > kProgressThreshold ? progress : nullptr);
    const int upper = int(rest / 1048576);
    if (shown.Item()) {
        progress->SetPos(0);
        progress->SetLabelText("Shredding...");
        progress->SetRange(0, upper);
        progress->SetStep(1);
        progress->Show(1);
    }
    // One step per MiB (every fourth piece), so that the bar's range in MiB is filled.
    const int piecesPerStep = int(1048576 / kPieceSize);
    int pieces = 0;
    for (int64_t offset = 0; offset < rest; offset += int64_t(kPieceSize)) {
        size_t n = size_t(std::min<int64_t>(int64_t(kPieceSize), rest - offset));
        if (!OverwriteRange(fd, offset, n, error)) return false;
        if (shown.Item() && ++pieces % piecesPerStep == 0) {
            progress->StepIt();
            Tresora::PumpWaitingMessages();
        }
    }
    if (shown.Item()) progress->SetPos(upper);
    return true;
}

bool CSecureDelete::DeleteFileSecurely(const CString& path) {
    ShredPath target;
    if (!target.Examine(path)) {
        ReportError(target.Error(), path);
        return false;
    }
    if (!target.IsRegularFile()) {
        ReportError(kNotRegularFileText, path);
        return false;
    }
    const char* name = target.Name().c_str();
    // Declared before the guard, so that the mode goes back before the file is closed.
    CFile file;
    RestoredMode mode(target.FolderFd(), name, target.Status().st_mode & 07777);

    // Never through a link, never blocking on a pipe swapped in, and every write reaching
    // the disk before it returns.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_DSYNC;
    int fd = ::openat(target.FolderFd(), name, flags);
    if (fd < 0 && errno == EACCES && !(target.Status().st_mode & S_IWUSR)) {
        // A read-only file: its owner may give itself write permission back.
        if (mode.MakeWritable()) fd = ::openat(target.FolderFd(), name, flags);
        else errno = EACCES;
    }
    if (fd < 0) {
        int err = errno;
        // ELOOP: a link took the name after the look.
        if (err == ELOOP) ReportError(kNotRegularFileText, path);
        else ReportError(err, path);
        return false;
    }
    file.Attach(fd, path);

    if (!target.IsSameFile(fd)) {
        // Something else took the name between the look and the open: leave it alone.
        mode.Dismiss();
        ReportError("The file was replaced while it was being opened; it was not shredded.", path);
        return false;
    }
    mode.Through(fd);
    if (!Tresora::Platform::TryLockWhole(fd, true)) {
        ReportError("The file is in use by another program.", path);
        return false;
    }

    struct stat now;
    int error = 0;
    if (::fstat(fd, &now) != 0) {
        error = errno;
    } else if (now.st_nlink > 1 && now.st_size > 0) {
        // Another name (a hard link, perhaps outside the folder being worked on) shares these
        // contents: overwriting them would destroy that file too.
        ReportError("The file has other names (hard links) whose contents would be destroyed "
                    "too; it was not shredded.",
                    path);
        return false;
    } else if (now.st_size > 0) {
        OverwriteFile(fd, now.st_size, error);
    }
    if (error != 0) {
        // The file keeps its name; what was written so far stays overwritten.
        ReportError(error, path);
        return false;
    }
    // The file stays open (and locked) until it is deleted: while it is open its inode cannot
    // be freed and handed to another file, so the checks below cannot mistake a newcomer for it.

    const CString filler = FillerName(target.Name());
    bool renamed = io->RenameNoReplace(target.FolderFd(), name, filler.c_str()) == 0;
    if (renamed) target.SyncFolder();
    const char* current = renamed ? filler.c_str() : name;

    // Remove the name only while it still refers to the file just overwritten.
    if (!target.StillRefersTo(current)) {
        ReportError("The file was replaced while it was being shredded; it was not deleted.", path);
        return false;
    }
    if (io->Unlink(target.FolderFd(), current) != 0) {
        int err = errno;
        if (renamed) io->RenameNoReplace(target.FolderFd(), filler.c_str(), name);
        ReportError(err, path);
        return false;
    }
    mode.Dismiss();
    target.SyncFolder();
    return true;
}
