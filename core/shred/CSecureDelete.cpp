#include "core/shred/CSecureDelete.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "core/settings/CRegValueBase.h"
#include "platform/Concurrently.h"
#include "platform/File.h"
#include "platform/ProcessHolders.h"
#include "platform/Random.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/progress/ReplaceableHook.h"
#include "core/shred/ShredPath.h"

using Tresora::ShredUtils::Detail::kNotRegularFileText;
using Tresora::ShredUtils::Detail::OpenFolders;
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

void CSecureDelete::Io::StartWriteBack(int fd, int64_t offset, size_t size) {
    Tresora::Platform::StartWriteBack(fd, offset, size);
}

int CSecureDelete::Io::SyncData(int fd) { return ::fdatasync(fd); }

int CSecureDelete::Io::SyncFileSystem(int fd) { return ::syncfs(fd); }

int CSecureDelete::Io::SyncFolder(int dirFd) {
    if (::fsync(dirFd) == 0) return 0;
    // File systems that cannot sync a folder have nothing to sync.
    return errno == EINVAL || errno == EROFS ? 0 : -1;
}

// ---------------------------------------------------------------- Expected

const char* const CSecureDelete::kChangedText =
    "The file changed after it was encrypted; it was not shredded.";
const char* const CSecureDelete::kNotListedText =
    "The file was changed or saved over after it was chosen; it was not shredded.";

namespace {
const char* const kReplacedText = "The file was replaced while it was being shredded; it was not deleted.";
const char* const kHardLinksText =
    "The file has other names (hard links) whose contents would be destroyed too; it was not shredded.";
const char* const kOpenElsewhereText =
    "The file is open in another program, which may still write to it; it was not shredded.";
const char* const kOpenedMeanwhileText =
    "Another program opened the file while it was being shredded; it was put back under its name.";

// How long a shred waits at one time for programs that have a file open to let it go.
constexpr std::chrono::milliseconds kLeaseWait{1000};
// How often a file may be let through to programs that read it before it is left alone.
constexpr int kMaxLetThroughs = 100;
// How often the leases of a folder's files are looked at while its files are written.
constexpr std::chrono::milliseconds kWatchInterval{10};

// A write lease on the file under its stand-in name: the system grants it only while no other
// program has the file open, and breaks it when one opens the file afterwards. The opener's
// open waits until the lease is given up; meanwhile F_GETLEASE tells which lease the opener
// could live with: a read lease when it only reads, none when it writes. A reader (a file
// manager learning the file's type, a thumbnailer, an indexer, a backup) is let through: the
// lease is given up, taken again once the reader has closed the file, and the file looked at
// to see that nothing wrote to it meanwhile. A writer keeps the file: it goes back under its
// name, and the program that saves into it loses nothing.
//
// When a lease is broken the system sends its holder a signal (SIGIO unless told otherwise,
// which ends a process that does not catch it). The shredder asks for SIGURG instead, whose
// default is to be ignored, and learns of a break by asking for the lease's state between
// files and pieces. So no handler is installed and no thread's signal mask changes: nothing
// the rest of the program must know about. A program that handles SIGURG itself gets no lease
// (it would see signals it did not ask for): its files are shredded as without one. The signal
// is asked for again before every lease: the system forgets it when a lease is given up.
//
// 0: held. EAGAIN: another program has the file open. Any other value: no lease to be had
// here (not the file's owner, a file system without leases): shredded without one.
int TakeWriteLease(int fd) {
    struct sigaction current;
    if (::sigaction(SIGURG, nullptr, &current) != 0) return errno;
    if ((current.sa_flags & SA_SIGINFO) || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))
        return EBUSY;
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return errno;
    return ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
}

// Gives the lease up, when one is held; a program whose open waits for it goes on.
void ReleaseLease(int fd, bool& leased) {
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    leased = false;
}

// Nothing wrote to, truncated, renamed or linked the file between the two looks.
bool Unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_nlink == b.st_nlink &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

CSecureDelete::Expected CSecureDelete::Expected::Of(const struct stat& st) {
    Expected e;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.size = st.st_size;
    e.lastWrite = st.st_mtim;
    return e;
}

bool CSecureDelete::Expected::Matches(const struct stat& st) const {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
           st.st_mtim.tv_sec == lastWrite.tv_sec && st.st_mtim.tv_nsec == lastWrite.tv_nsec;
}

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

void CSecureDelete::ReportError(int error, const CString& path) { ReportError(ErrorText(error), path); }

CString CSecureDelete::StandInName() { return kStandInPrefix + Tresora::Platform::RandomHex(16); }

bool CSecureDelete::IsStandInName(const CString& name) {
    const size_t prefix = strlen(kStandInPrefix);
    if (name.size() != prefix + 16 || name.compare(0, prefix, kStandInPrefix) != 0) return false;
    for (size_t i = prefix; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool CSecureDelete::RemoveStandIn(const CString& path) {
    CSecureDelete shredder;
    return shredder.DeleteFileSecurely(path);
}

bool CSecureDelete::OverwriteRange(int fd, int64_t offset, size_t n, int& error) {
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
    return true;
}

bool CSecureDelete::DeleteFileSecurely(const CString& path) { return Shred(path, nullptr); }

bool CSecureDelete::DeleteFileSecurely(const CString& path, const Expected& expected) {
    return Shred(path, &expected);
}

// One file between its look and its deletion: the folder, the open and locked file, the mode
// to give back, its lease, and why it stopped when it did.
struct CSecureDelete::Job {
    ShredPath target;
    // Declared before the guard, so that the mode goes back before the file is closed.
    CFile file;
    std::optional<RestoredMode> mode;
    struct stat now = {};
    CString path;
    CString standIn;  // the name the file has taken in its folder; empty: still its own
    bool leased = false;  // a write lease is held on the file (see TakeWriteLease)
    // Another program has the file open: the lease is to be taken again before the file is
    // written or deleted, and the file must then still be as it was (before).
    bool waiting = false;
    struct stat before = {};
    int letThrough = 0;  // how often a reader was let through
    bool begun = false;  // zeros have been written to it
    bool untouched = false;  // the run was stopped before anything was written to it
    CString reason;  // empty while all is well
    Group* group = nullptr;  // its folder's files in the list

    void Fail(const CString& why) { reason = why; }
    void Fail(int error) { reason = ErrorText(error); }
    bool Working() const { return reason.empty() && !untouched; }
};

// The jobs of one folder of a list, worked on by one thread, and when their leases were last
// looked at.
struct CSecureDelete::Group {
    std::vector<Job*> jobs;
    std::chrono::steady_clock::time_point watched{};
    size_t released = 0;  // how many of jobs, from the first, are deleted and hold no lease
};

CString CSecureDelete::ErrorText(int error) {
    char buf[256];
    // The GNU strerror_r returns the text, which need not be in buf.
    return CString(strerror_r(error, buf, sizeof buf));
}

bool CSecureDelete::Open(Job& job, const Expected* expected, OpenFolders* folders) {
    const CString& path = job.path;
    ShredPath& target = job.target;
    if (!target.Examine(path, folders)) {
        job.Fail(target.Error());
        return false;
    }
    if (!target.IsRegularFile()) {
        job.Fail(kNotRegularFileText);
        return false;
    }
    const char* name = target.Name().c_str();
    RestoredMode& mode = job.mode.emplace(target.FolderFd(), name, target.Status().st_mode & 07777);

    if (expected && !expected->Matches(target.Status())) {
        job.Fail(expected->ChangedText());
        return false;
    }
    // Never through a link, never blocking on a pipe swapped in. Each pass is synced whole.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(target.FolderFd(), name, flags);
    if (fd < 0 && errno == EACCES && !(target.Status().st_mode & S_IWUSR)) {
        // A read-only file: its owner may give itself write permission back.
        if (mode.MakeWritable()) fd = ::openat(target.FolderFd(), name, flags);
        else errno = EACCES;
    }
    if (fd < 0) {
        int err = errno;
        // ELOOP: a link took the name after the look.
        if (err == ELOOP) job.Fail(kNotRegularFileText);
        else job.Fail(err);
        return false;
    }
    job.file.Attach(fd, path);

    if (!target.IsSameFile(fd)) {
        // Something else took the name between the look and the open: leave it alone.
        mode.Dismiss();
        job.Fail("The file was replaced while it was being opened; it was not shredded.");
        return false;
    }
    mode.Through(fd);
    if (!Tresora::Platform::TryLockWhole(fd, true)) {
        job.Fail("The file is in use by another program.");
        return false;
    }
    if (::fstat(fd, &job.now) != 0) {
        job.Fail(errno);
        return false;
    }
    if (expected && !expected->Matches(job.now)) {
        // Written or saved over since it was read: what it holds now was never encrypted.
        job.Fail(expected->ChangedText());
        return false;
    }
    if (job.now.st_nlink > 1 && job.now.st_size > 0) {
        // Another name (a hard link, perhaps outside the folder being worked on) shares these
        // contents: overwriting them would destroy that file too.
        job.Fail(kHardLinksText);
        return false;
    }
    return true;
}

bool CSecureDelete::TakeStandIn(Job& job, const Expected* expected) {
    ShredPath& target = job.target;
    const int dir = target.FolderFd();
    const char* name = target.Name().c_str();
    // Another file that took the name meanwhile is neither renamed nor deleted.
    if (!target.StillRefersTo(name)) {
        job.Fail(kReplacedText);
        return false;
    }
    CString standIn;
    int err = EEXIST;
    for (int attempt = 0; attempt < 8 && err == EEXIST; ++attempt) {
        standIn = StandInName();
        err = io->RenameNoReplace(dir, name, standIn.c_str()) == 0 ? 0 : errno;
    }
    if (err != 0) {
        job.Fail(err);
        return false;
    }
    job.standIn = standIn;
    // From here on the user's name is free: a program that saves under it makes a new file,
    // which this shred never touches. A program that has the file open already refuses the
    // lease; one that opens it from now on breaks it. The file itself is looked at once more
    // through the descriptor, after the lease: a write that came before it shows here.
    const int lease = TakeWriteLease(job.file.GetHandle());
    job.leased = lease == 0;
    struct stat now;
    const char* why = nullptr;
    if (!target.StillRefersTo(standIn.c_str())) {
        // The rename moved another file: one saved under the name just before it (the file
        // examined may have lost its last name to it). It goes back under a name the user
        // sees; it never stays under a stand-in's, which a later run would shred.
        struct stat there;
        if (::fstatat(dir, standIn.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) job.standIn.clear();
        why = kReplacedText;
    } else if (::fstat(job.file.GetHandle(), &now) != 0) err = errno;
    else if (expected && !expected->Matches(now)) why = expected->ChangedText();
    else if (now.st_nlink > 1 && now.st_size > 0) why = kHardLinksText;
    else if (lease == EAGAIN) {
        // Open in another program. One that may write to it keeps it; one that only reads is
        // waited for (AwaitLeases).
        if (Tresora::Platform::OpenForWritingElsewhere(now.st_dev, now.st_ino)) why = kOpenElsewhereText;
        job.waiting = true;
        job.before = now;
    }
    if (why || err != 0) {
        PutBack(job);
        if (why) job.Fail(why);
        else job.Fail(err);
        return false;
    }
    job.now = now;
    return true;
}

void CSecureDelete::PutBack(Job& job) {
    // A program that opened the file meanwhile waits for the lease: it goes on once the file
    // has a name again.
    struct LeaseOnExit {
        Job& job;
        ~LeaseOnExit() { ReleaseLease(job.file.GetHandle(), job.leased); }
    } lease{job};
    job.waiting = false;
    if (job.standIn.empty()) return;
    const int dir = job.target.FolderFd();
    const CString& name = job.target.Name();
    bool back = io->RenameNoReplace(dir, job.standIn.c_str(), name.c_str()) == 0;
    // The name was taken meanwhile (a save): the file gets one beside it, never stays under
    // a stand-in's, which a later run would shred.
    for (int n = 1; !back && errno == EEXIST && n < 100; ++n)
        back = io->RenameNoReplace(dir, job.standIn.c_str(), (name + "~" + std::to_string(n)).c_str()) == 0;
    if (back) {
        job.standIn.clear();
        io->SyncFolder(dir);
    }
}

bool CSecureDelete::Watch(Job& job) {
    const bool asked = job.Working() && !job.waiting && job.leased;
    return Watch(job, asked ? ::fcntl(job.file.GetHandle(), F_GETLEASE) : F_UNLCK);
}

bool CSecureDelete::Watch(Job& job, int pending) {
    if (!job.Working()) return false;
    if (job.waiting) return Regain(job);
    if (!job.leased) return true;
    const int fd = job.file.GetHandle();
    if (pending == F_WRLCK) return true;
    if (pending == F_RDLCK && job.letThrough < kMaxLetThroughs && ::fstat(fd, &job.before) == 0) {
        // A program that only reads: it goes on, and the file is looked at again once the lease
        // is back (Regain).
        ++job.letThrough;
        ReleaseLease(fd, job.leased);
        job.waiting = true;
        return false;
    }
    // A program that writes to it (or that keeps opening it again): the file stays its.
    PutBack(job);
    job.Fail(kOpenedMeanwhileText);
    return false;
}

void CSecureDelete::WatchFolder(Group& group) {
    const auto now = std::chrono::steady_clock::now();
    if (now - group.watched < kWatchInterval) return;
    for (Job* job : group.jobs)
        if (job->leased && job->Working()) Watch(*job);
    group.watched = now;
}

bool CSecureDelete::Regain(Job& job) {
    const int fd = job.file.GetHandle();
    const int lease = TakeWriteLease(fd);
    if (lease == EAGAIN) return false;
    job.leased = lease == 0;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !Unchanged(job.before, now)) {
        // Written, truncated or linked while it was open elsewhere.
        PutBack(job);
        job.Fail(kOpenedMeanwhileText);
        return false;
    }
    job.waiting = false;
    return true;
}

void CSecureDelete::AwaitLeases(const std::vector<Job*>& jobs, const StopCheck& stop) {
    std::vector<Job*> waiting;
    for (Job* job : jobs)
        if (job->Working() && job->waiting && !Regain(*job) && job->Working()) waiting.push_back(job);
    const auto deadline = std::chrono::steady_clock::now() + kLeaseWait;
    // A program that only reads a file's first bytes (a file manager) closes it within well
    // under a millisecond: the first looks come soon, later ones further apart.
    auto pause = std::chrono::microseconds(50);
    while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
        if (stop && stop()) return;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
        std::erase_if(waiting, [&](Job* job) { return Regain(*job) || !job->Working(); });
    }
    for (Job* job : waiting) {
        // Still open elsewhere when the time is up: a program that only reads does not keep the
        // file from being shredded, which goes on without a lease; one that may write does.
        struct stat now;
        const bool same = ::fstat(job->file.GetHandle(), &now) == 0 && Unchanged(job->before, now);
        if (same && !Tresora::Platform::OpenForWritingElsewhere(now.st_dev, now.st_ino)) {
            job->waiting = false;
            continue;
        }
        PutBack(*job);
        job->Fail(same ? kOpenElsewhereText : kOpenedMeanwhileText);
    }
}

bool CSecureDelete::OverwritePass(Job& job, uint32_t pass, const StopCheck& stop, Tresora::UI::ProgressItem* shown,
                                  int64_t& stepped) {
    const int fd = job.file.GetHandle();
    const int64_t size = job.now.st_size;
    const int64_t rest = size - 1;
    int error = 0;
    // The last byte first, so that the file's length is never extended by what follows; then
    // the rest front to back in large writes.
    if (!OverwriteRange(fd, rest, 1, error)) {
        job.Fail(error);
        return false;
    }
    job.begun = true;
    // The bar counts the MiB of one pass; every pass moves it by its share.
    const int64_t stepBytes = int64_t(1048576) * passes;
    const int upper = int(rest / 1048576);
    // A file of several pieces has each piece handed to the disk as it is written, so that
    // the disk writes the zeros while the next piece is copied; a smaller file is left to
    // the sync, saving a call for each small file of a batch.
    const bool writeBack = rest > int64_t(kPieceSize);
    for (int64_t offset = 0; offset < rest; offset += int64_t(kPieceSize)) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kPieceSize), rest - offset));
        if (!OverwriteRange(fd, offset, n, error)) {
            job.Fail(error);
            return false;
        }
        if (writeBack) io->StartWriteBack(fd, offset, n);
        if (shown) {
            const int64_t written = int64_t(pass) * rest + offset + int64_t(n);
            while (stepped < upper && written / stepBytes > stepped) {
                ++stepped;
                shown->StepIt();
                Tresora::PumpWaitingMessages();
            }
        }
        if (offset + int64_t(n) >= rest) break;
        // Between two pieces: a program that opened the file meanwhile, or another file of its
        // folder (a reader waiting there behind a large file would otherwise wait for the whole
        // pass, and past the time the system lets a lease stand the file would be lost to the
        // shred), and a stop. The first pass of a file goes to its end, so that no plaintext
        // stays beside the zeros; a later one may stop, the file being zeros already.
        if (job.group) WatchFolder(*job.group);
        if (!Watch(job)) {
            if (!job.Working()) return false;
            AwaitLeases({&job}, StopCheck());
            if (!job.Working()) return false;
        }
        if (pass > 0 && stop && stop()) return true;
    }
    return true;
}

void CSecureDelete::LetReadersOn(Group& group, const Job* last, bool folderDone) {
    // A reader held at a deletion goes on with the folder's other files gone (its next opens
    // find no name), one wake-up for many files, and never later than the next look.
    const auto now = std::chrono::steady_clock::now();
    if (!folderDone && now - group.watched < kWatchInterval) return;
    group.watched = now;
    while (group.released < group.jobs.size()) {
        Job& job = *group.jobs[group.released++];
        ReleaseLease(job.file.GetHandle(), job.leased);
        if (&job == last) break;
    }
}

bool CSecureDelete::Remove(Job& job) {
    // The file stays open (and locked) until it is deleted: while it is open its inode cannot
    // be freed and handed to another file, so the check below cannot mistake a newcomer for it.
    // A program that opened it while the lease was held and only reads it is not waited for:
    // the file holds zeros by now (a file manager showing the folder opens every stand-in in
    // turn; waiting for each would walk the folder at its pace). One that writes keeps the
    // file (Watch).
    // The lease is asked for once: Watch goes by the same answer.
    const int pending = job.leased ? ::fcntl(job.file.GetHandle(), F_GETLEASE) : F_UNLCK;
    const bool reader = pending == F_RDLCK;
    if (!reader && !Watch(job, pending)) {
        if (!job.Working()) return false;
        AwaitLeases({&job}, StopCheck());
        if (!job.Working()) return false;
    }
    ShredPath& target = job.target;
    const char* current = job.standIn.c_str();
    if (!target.StillRefersTo(current)) {
        job.Fail(kReplacedText);
        return false;
    }
    // The lease goes just before the deletion, so that nothing here waits for its own lease
    // to be given up; an open that lands between the look above and the deletion (a few
    // calls) is the one the lease cannot tell. A reader found waiting keeps waiting through
    // the deletion (which does not break the lease) and goes on with the folder's next
    // (LetReadersOn): let on now, it would open the next stand-in at once and wait there for
    // its deletion, the deletions and the reader taking turns file by file. A stand-in that
    // cannot be deleted stays as it is: its zeros never go back under a name the user knows,
    // and the next run that meets it deletes it.
    if (!reader) ReleaseLease(job.file.GetHandle(), job.leased);
    if (io->Unlink(target.FolderFd(), current) != 0) {
        job.Fail(errno);
        return false;
    }
    job.mode->Dismiss();
    return true;
}

int CSecureDelete::SyncFolders(const std::vector<Job*>& jobs) {
    std::map<std::pair<dev_t, ino_t>, int> folders;
    std::set<int> looked;  // folder descriptors already examined
    for (Job* job : jobs) {
        const int folderFd = job->target.FolderFd();
        struct stat st;
        if (looked.insert(folderFd).second && ::fstat(folderFd, &st) == 0)
            folders.emplace(std::make_pair(st.st_dev, st.st_ino), folderFd);
    }
    if (folders.size() == 1) return io->SyncFolder(folders.begin()->second);
    std::map<dev_t, int> fileSystems;
    for (const auto& [id, fd] : folders) fileSystems.emplace(id.first, fd);
    int result = 0;
    for (const auto& [device, fd] : fileSystems)
        if (io->SyncFileSystem(fd) != 0) result = -1;
    return result;
}

bool CSecureDelete::Shred(const CString& path, const Expected* expected) {
    std::vector<Target> targets{{path, expected ? std::optional<Expected>(*expected) : std::nullopt}};
    const std::vector<Outcome> outcomes = Run(targets, StopCheck(), progress);
    if (outcomes.front().IsGone()) return true;
    ReportError(outcomes.front().reason, path);
    return false;
}

std::vector<CSecureDelete::Outcome> CSecureDelete::DeleteFilesSecurely(const std::vector<Target>& targets,
                                                                       const StopCheck& stop) {
    return Run(targets, stop, nullptr);
}

std::vector<CSecureDelete::Outcome> CSecureDelete::Run(const std::vector<Target>& targets, const StopCheck& stop,
                                                       Tresora::UI::ProgressItem* progressItem) {
    // The files of one folder stay together, in order, and folders are worked on side by
    // side: a small file's time goes to calls on its folder, which run in parallel across
    // folders. A replaced Io sees every call from the calling thread, in the list's order.
    const size_t threads = io == &RealIo() ? Tresora::Platform::FileStepThreads() : 1;
    std::vector<Group> groups;
    std::vector<std::vector<size_t>> folders;
    std::map<CString, size_t> byFolder;
    for (size_t i = 0; i < targets.size(); ++i) {
        const CString& path = targets[i].path;
        const size_t slash = path.rfind('/');
        const CString folder = threads == 1 || slash == CString::npos ? CString() : path.substr(0, slash);
        auto [it, added] = byFolder.emplace(folder, folders.size());
        if (added) folders.emplace_back();
        folders[it->second].push_back(i);
    }
    // Each folder opened once for its names; declared first, so that it outlives the jobs.
    std::vector<OpenFolders> openFolders(folders.size());
    std::vector<std::unique_ptr<Job>> jobs;
    for (const Target& t : targets) {
        jobs.push_back(std::make_unique<Job>());
        jobs.back()->path = t.path;
    }
    groups.resize(folders.size());
    for (size_t f = 0; f < folders.size(); ++f)
        for (size_t i : folders[f]) {
            groups[f].jobs.push_back(jobs[i].get());
            jobs[i]->group = &groups[f];
        }
    auto stopped = [&] { return stop && stop(); };
    auto eachFolder = [&](const std::function<void(size_t folder, size_t index)>& step) {
        Tresora::Platform::RunConcurrently(folders.size(), threads, [&](size_t f) {
            for (size_t i : folders[f]) step(f, i);
        });
    };
    auto workingJobs = [&] {
        std::vector<Job*> list;
        for (auto& job : jobs)
            if (job->Working()) list.push_back(job.get());
        return list;
    };
    eachFolder([&](size_t f, size_t i) {
        Job& job = *jobs[i];
        if (stopped()) {
            job.untouched = true;
            return;
        }
        const Expected* expected = targets[i].expected ? &*targets[i].expected : nullptr;
        if (Open(job, expected, &openFolders[f])) TakeStandIn(job, expected);
        groups[f].watched = std::chrono::steady_clock::now();
    });
    // The stand-in names on the disk before the first zero.
    std::vector<Job*> renamed = workingJobs();
    if (!renamed.empty() && SyncFolders(renamed) != 0) {
        const int error = errno;
        for (Job* job : renamed) {
            PutBack(*job);
            job->Fail(error);
        }
    }
    // Programs that had a file open when it took its stand-in's name.
    AwaitLeases(workingJobs(), stop);

    // The bar of a single large file.
    Job* single = jobs.size() == 1 && jobs.front()->Working() ? jobs.front().get() : nullptr;
    ShownProgress shown(progressItem && single && single->now.st_size - 1 > kProgressThreshold ? progressItem
                                                                                               : nullptr);
    int64_t stepped = 0;
    if (shown.Item()) {
        shown.Item()->SetPos(0);
        shown.Item()->SetLabelText("Shredding...");
        shown.Item()->SetRange(0, int((single->now.st_size - 1) / 1048576));
        shown.Item()->SetStep(1);
        shown.Item()->Show(1);
    }

    // Pass after pass over every file; each pass reaches the disk, with one sync for each
    // file system, before the next starts.
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // Once every file has been overwritten, a stop leaves the passes to come.
        if (pass > 0 && stopped()) break;
        // One file's turn in this pass: false when it is to wait for a program that has it
        // open and come back at the end of the pass.
        auto turn = [&](Job& job) {
            if (!job.Working() || job.now.st_size == 0) return true;
            if (pass == 0 && !job.begun && stopped()) {
                job.untouched = true;
                return true;
            }
            if (!Watch(job)) return !job.Working();
            OverwritePass(job, pass, stop, shown.Item(), stepped);
            return true;
        };
        std::vector<std::vector<Job*>> later(folders.size());
        eachFolder([&](size_t f, size_t i) {
            // While one file is written, the others of its folder are looked at now and then,
            // so that a program that opened one of them does not wait for its turn.
            WatchFolder(groups[f]);
            if (!turn(*jobs[i])) later[f].push_back(jobs[i].get());
        });
        std::vector<Job*> waiting;
        for (const auto& list : later) waiting.insert(waiting.end(), list.begin(), list.end());
        if (!waiting.empty()) {
            AwaitLeases(waiting, stop);
            for (Job* job : waiting)
                if (job->Working() && job->waiting && pass == 0 && !job->begun) job->untouched = true;
                else turn(*job);
        }
        std::map<dev_t, std::vector<int>> fileSystems;
        for (auto& job : jobs)
            if (job->Working() && job->begun) fileSystems[job->now.st_dev].push_back(job->file.GetHandle());
        for (const auto& [device, fds] : fileSystems) {
            // The only file there syncs alone, without waiting for what others wrote.
            if ((fds.size() == 1 ? io->SyncData(fds.front()) : io->SyncFileSystem(fds.front())) == 0)
                continue;
            int error = errno;
            for (auto& job : jobs)
                if (job->Working() && job->now.st_dev == device) job->Fail(error);
        }
    }
    if (shown.Item() && single->Working()) shown.Item()->SetPos(int((single->now.st_size - 1) / 1048576));
    // Stopped before their first zero: back under their names, as they were.
    for (auto& job : jobs)
        if (job->untouched) PutBack(*job);
    // The files deleted: their last close frees their blocks, many at once (see
    // CloseConcurrently), once the deletions are on the disk. Files let through to a reader
    // during the passes are taken back first, all together (Remove looks at the others).
    AwaitLeases(workingJobs(), StopCheck());
    std::vector<char> gone(jobs.size(), 0);  // one byte each: written from several threads
    eachFolder([&](size_t f, size_t i) {
        gone[i] = jobs[i]->Working() && Remove(*jobs[i]);
        LetReadersOn(groups[f], jobs[i].get(), i == folders[f].back());
    });
    std::vector<int> deleted;
    std::vector<Job*> removed;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!gone[i]) continue;
        deleted.push_back(jobs[i]->file.Detach());
        removed.push_back(jobs[i].get());
    }
    if (!removed.empty()) SyncFolders(removed);
    Tresora::Platform::CloseConcurrently(deleted);
    std::vector<Outcome> outcomes;
    for (auto& job : jobs) {
        Outcome o;
        if (job->untouched && job->standIn.empty()) o.kind = Outcome::Untouched;
        else if (!job->reason.empty() || job->untouched) {
            o.kind = Outcome::Kept;
            o.reason = job->reason.empty() ? ErrorText(EIO) : job->reason;
        }
        outcomes.push_back(o);
    }
    return outcomes;
}
