#include "core/shred/CSecureDelete.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/settings/CRegValueBase.h"
#include "platform/Concurrently.h"
#include "platform/File.h"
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

namespace {
const char* const kReplacedText = "The file was replaced while it was being shredded; it was not deleted.";
const char* const kHardLinksText =
    "The file has other names (hard links) whose contents would be destroyed too; it was not shredded.";
const char* const kOpenElsewhereText =
    "The file is open in another program, which may still write to it; it was not shredded.";
const char* const kOpenedMeanwhileText =
    "Another program opened the file while it was being shredded; it was put back under its name.";

// A write lease on the file under its stand-in name: the system grants it only while no other
// program has the file open, and breaks it when one opens the file afterwards. A program that
// opened the file before the rename and writes to it later would otherwise lose that write.
//
// When a lease is broken the system sends its holder a signal (SIGIO unless told otherwise,
// which ends a process that does not catch it). The shredder asks for SIGURG instead, whose
// default is to be ignored, and learns of a break by asking for the lease's state after each
// piece it writes and before the deletion. So no handler is installed and no thread's signal
// mask changes: nothing the rest of the program must know about. A program that handles
// SIGURG itself gets no lease (it would see signals it did not ask for): its files are shredded
// as without one.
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

// True when another program opened the file since the lease was taken; its open waits until
// the lease is given up.
bool LeaseBroken(int fd) { return ::fcntl(fd, F_GETLEASE) != F_WRLCK; }

// Gives the lease up, when one is held; a program whose open waits for it goes on.
void ReleaseLease(int fd, bool& leased) {
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    leased = false;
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

bool CSecureDelete::OverwriteFile(int fd, int64_t size, bool leased, int& error) {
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
    // The bar counts the MiB of one pass; every pass moves it by its share.
    const int64_t stepBytes = int64_t(1048576) * passes;
    int64_t written = 0;
    int steps = 0;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // The last byte first, so that the file's length is never extended by what follows;
        // then the rest front to back in large writes, and the pass onto the disk.
        if (!OverwriteRange(fd, size - 1, 1, error)) return false;
        for (int64_t offset = 0; offset < rest; offset += int64_t(kPieceSize)) {
            size_t n = size_t(std::min<int64_t>(int64_t(kPieceSize), rest - offset));
            if (!OverwriteRange(fd, offset, n, error)) return false;
            if (leased && LeaseBroken(fd)) {
                error = EBUSY;  // the caller tells why
                return false;
            }
            written += int64_t(n);
            while (shown.Item() && steps < upper && written / stepBytes > steps) {
                ++steps;
                progress->StepIt();
                Tresora::PumpWaitingMessages();
            }
        }
        if (io->SyncData(fd) != 0) {
            error = errno;
            return false;
        }
    }
    if (shown.Item()) progress->SetPos(upper);
    return true;
}

bool CSecureDelete::DeleteFileSecurely(const CString& path) { return Shred(path, nullptr); }

bool CSecureDelete::DeleteFileSecurely(const CString& path, const Expected& expected) {
    return Shred(path, &expected);
}

// One file between its look and its deletion: the folder, the open and locked file, the mode
// to give back, and why it stopped when it did.
struct CSecureDelete::Job {
    ShredPath target;
    // Declared before the guard, so that the mode goes back before the file is closed.
    CFile file;
    std::optional<RestoredMode> mode;
    struct stat now = {};
    CString path;
    CString standIn;  // the name the file has taken in its folder; empty: still its own
    bool leased = false;  // a write lease is held on the file (see TakeWriteLease)
    CString reason;  // empty while all is well

    void Fail(const CString& why) { reason = why; }
    void Fail(int error) { reason = ErrorText(error); }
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
        job.Fail(kChangedText);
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
        job.Fail(kChangedText);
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
        // While the file examined still has a name, what the rename moved was another file
        // that took the name meanwhile: it goes back. Else the stand-in was taken over.
        if (::fstat(job.file.GetHandle(), &now) != 0 || now.st_nlink == 0) job.standIn.clear();
        why = kReplacedText;
    } else if (lease == EAGAIN) why = kOpenElsewhereText;
    else if (::fstat(job.file.GetHandle(), &now) != 0) err = errno;
    else if (expected && !expected->Matches(now)) why = kChangedText;
    else if (now.st_nlink > 1 && now.st_size > 0) why = kHardLinksText;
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
    // A program that opened the file meanwhile waits for the lease: it goes on now, with the
    // file back under a name.
    ReleaseLease(job.file.GetHandle(), job.leased);
}

bool CSecureDelete::KeptForOpener(Job& job) {
    if (!job.leased || !LeaseBroken(job.file.GetHandle())) return false;
    PutBack(job);
    job.Fail(kOpenedMeanwhileText);
    return true;
}

bool CSecureDelete::Remove(Job& job) {
    // The file stays open (and locked) until it is deleted: while it is open its inode cannot
    // be freed and handed to another file, so the check below cannot mistake a newcomer for it.
    if (KeptForOpener(job)) return false;
    ShredPath& target = job.target;
    const char* current = job.standIn.c_str();
    if (!target.StillRefersTo(current)) {
        job.Fail(kReplacedText);
        return false;
    }
    // The lease goes just before the deletion, so that nothing here waits for its own lease
    // to be given up; an open that lands between the look above and the deletion (a few
    // calls) is the one the lease cannot tell. A stand-in that cannot be deleted stays as it
    // is: its zeros never go back under a name the user knows, and the next run that meets
    // it deletes it.
    ReleaseLease(job.file.GetHandle(), job.leased);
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
    Job job;
    job.path = path;
    bool gone = false;
    if (Open(job, expected) && TakeStandIn(job, expected)) {
        int error = 0;
        // The stand-in's name reaches the disk before the first zero does.
        if (io->SyncFolder(job.target.FolderFd()) != 0) {
            error = errno;
            PutBack(job);
            job.Fail(error);
        } else if (job.now.st_size > 0 &&
                   !OverwriteFile(job.file.GetHandle(), job.now.st_size, job.leased, error)) {
            // What was written so far stays overwritten, under the stand-in, unless another
            // program opened the file meanwhile.
            if (!KeptForOpener(job)) job.Fail(error);
        } else if (Remove(job)) {
            io->SyncFolder(job.target.FolderFd());
            gone = true;
        }
    }
    if (!gone) ReportError(job.reason, path);
    return gone;
}

std::vector<CString> CSecureDelete::DeleteFilesSecurely(const std::vector<Target>& targets) {
    // The files of one folder stay together, in order, and folders are worked on side by
    // side: a small file's time goes to calls on its folder, which run in parallel across
    // folders. A replaced Io sees every call from the calling thread, in the list's order.
    const size_t threads = io == &RealIo() ? Tresora::Platform::FileStepThreads() : 1;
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
    auto eachFolder = [&](const std::function<void(size_t folder, size_t index)>& step) {
        Tresora::Platform::RunConcurrently(folders.size(), threads, [&](size_t f) {
            for (size_t i : folders[f]) step(f, i);
        });
    };
    eachFolder([&](size_t f, size_t i) {
        const Expected* expected = targets[i].expected ? &*targets[i].expected : nullptr;
        if (Open(*jobs[i], expected, &openFolders[f])) TakeStandIn(*jobs[i], expected);
    });
    auto working = [](const Job& j) { return j.reason.empty(); };
    auto workingJobs = [&] {
        std::vector<Job*> list;
        for (auto& job : jobs)
            if (working(*job)) list.push_back(job.get());
        return list;
    };
    // The stand-in names on the disk before the first zero.
    std::vector<Job*> renamed = workingJobs();
    if (!renamed.empty() && SyncFolders(renamed) != 0) {
        const int error = errno;
        for (Job* job : renamed) {
            PutBack(*job);
            job->Fail(error);
        }
    }
    // Pass after pass over every file; each pass reaches the disk, with one sync for each
    // file system, before the next starts.
    for (uint32_t pass = 0; pass < passes; ++pass) {
        eachFolder([&](size_t, size_t i) {
            Job& job = *jobs[i];
            if (!working(job) || job.now.st_size == 0 || KeptForOpener(job)) return;
            int error = 0;
            const int fd = job.file.GetHandle();
            if (!OverwriteRange(fd, job.now.st_size - 1, 1, error) ||
                !OverwriteRange(fd, 0, size_t(job.now.st_size - 1), error))
                job.Fail(error);
            else KeptForOpener(job);
        });
        std::map<dev_t, std::vector<int>> fileSystems;
        for (auto& job : jobs)
            if (working(*job) && job->now.st_size > 0)
                fileSystems[job->now.st_dev].push_back(job->file.GetHandle());
        for (const auto& [device, fds] : fileSystems) {
            // The only file there syncs alone, without waiting for what others wrote.
            if ((fds.size() == 1 ? io->SyncData(fds.front()) : io->SyncFileSystem(fds.front())) == 0)
                continue;
            int error = errno;
            for (auto& job : jobs)
                if (working(*job) && job->now.st_dev == device) job->Fail(error);
        }
    }
    // The files deleted: their last close frees their blocks, many at once (see
    // CloseConcurrently), once the deletions are on the disk.
    std::vector<char> gone(jobs.size(), 0);  // one byte each: written from several threads
    eachFolder([&](size_t, size_t i) { gone[i] = working(*jobs[i]) && Remove(*jobs[i]); });
    std::vector<int> deleted;
    std::vector<Job*> removed;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!gone[i]) continue;
        deleted.push_back(jobs[i]->file.Detach());
        removed.push_back(jobs[i].get());
    }
    if (!removed.empty()) SyncFolders(removed);
    Tresora::Platform::CloseConcurrently(deleted);
    std::vector<CString> reasons;
    for (auto& job : jobs) reasons.push_back(job->reason);
    return reasons;
}
