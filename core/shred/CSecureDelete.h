#pragma once
// Shredding of one file: first the file takes a stand-in name in its folder, so that no name
// the user knows ever holds a file of zeros and a program that saves under that name meanwhile
// makes a new file; then every byte is overwritten with zeros as many times as the
// "ShredPasses" setting says, pass after pass over the whole file, each pass reaching the disk
// before the next starts; then the stand-in is deleted. A stand-in left by an interrupted run
// is recognised by its name and shredded by the next run that meets it.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CString.h"
#include "core/progress/ProgressItem.h"

namespace Tresora::ShredUtils::Detail {
class OpenFolder;
}

class CSecureDelete {
public:
    // Files are overwritten in writes of this size, front to back, after the last byte.
    static constexpr size_t kPieceSize = 1048576;
    // A progress item is set up only for files with more than this many bytes to overwrite
    // after the last one.
    static constexpr int64_t kProgressThreshold = 5 * 1048576;

    // The file-system calls that change the file, replaceable so that a test can watch or
    // break them. Each returns what the system call does (bytes or -1 with errno; 0 or -1).
    class Io {
    public:
        virtual ~Io() = default;
        virtual ssize_t WriteAt(int fd, const void* data, size_t size, int64_t offset);
        // Moves from to to inside one folder; never replaces a name that exists (EEXIST).
        virtual int RenameNoReplace(int dirFd, const char* from, const char* to);
        virtual int Unlink(int dirFd, const char* name);
        // A piece of a pass just written, handed to the disk without waiting for it
        // (Platform::StartWriteBack), so that the pass's sync has little left to wait for.
        virtual void StartWriteBack(int fd, int64_t offset, size_t size);
        // The end of a pass: the file's data on the disk.
        virtual int SyncData(int fd);
        // A folder's entries on the disk.
        virtual int SyncFolder(int dirFd);
        // Everything written on the file system that holds fd reaches the disk (syncfs): the
        // end of a pass over many files.
        virtual int SyncFileSystem(int fd);
    };

    // What a file must still be to be shredded: the one that was read or listed (same device
    // and inode), unchanged since (same size and modification time).
    struct Expected {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t size = 0;
        struct timespec lastWrite = {0, 0};
        // Why a file that no longer matches is kept; null: kChangedText.
        const char* changedText = nullptr;
        static Expected Of(const struct stat& status);
        bool Matches(const struct stat& status) const;
        const char* ChangedText() const { return changedText ? changedText : kChangedText; }
    };
    // The reason given for a file that no longer matches what was read of it (the plaintext of
    // an encryption).
    static const char* const kChangedText;
    // The reason given for a file that is no longer the one listed for shredding.
    static const char* const kNotListedText;

    // Where failures are told: a log, or a hand-over to the user-interface thread. Never a
    // window of its own, since shredding also runs on worker threads. The default writes to
    // standard error.
    using ErrorSink = std::function<void(const CString& message)>;

    // The most passes the options offer.
    static constexpr uint32_t kMaxPasses = 16;

    // Reads "ShredPasses"; a missing or zero value is stored as 1, one above kMaxPasses is
    // taken as kMaxPasses.
    CSecureDelete();
    virtual ~CSecureDelete();

    // Shreds one regular file; true when it is gone. Symbolic links, folders, devices, pipes
    // and sockets are refused and left as they are; a link's target is never touched. So is a
    // non-empty file with other names (hard links), whose contents those names share.
    bool DeleteFileSecurely(const CString& path);
    // The same, but only while the file is still the one expected: a file saved over, written
    // or replaced meanwhile is left as it is and reported.
    bool DeleteFileSecurely(const CString& path, const Expected& expected);

    // One file of a list to shred, and what it must still be.
    struct Target {
        CString path;
        std::optional<Expected> expected;  // none: whatever regular file the path names
    };
    // What became of one file of a list.
    struct Outcome {
        enum Kind {
            Gone,       // overwritten and deleted
            Kept,       // not shredded, for reason (under its own name, or its stand-in's when
                        // a failure came part-way through the overwrite)
            Untouched,  // the run was stopped before anything was written to it: it is as it
                        // was, under its own name
        };
        Kind kind = Gone;
        CString reason;
        bool IsGone() const { return kind == Gone; }
    };
    // Asked between files and between the pieces of a large one: true stops the run. A file
    // not yet overwritten stays as it was; one whose overwrite has begun has that pass finished
    // and is deleted (so none is left half plaintext, half zeros), and once every file has had
    // its first pass the run deletes them all without the passes left.
    using StopCheck = std::function<bool()>;
    // Shreds a list as DeleteFileSecurely(path, expected) shreds each file, but pass after
    // pass over all of them with one sync per pass (one per file system; a file alone on its
    // file system syncs only its own data), the renames and
    // deletions after the last pass, and one more sync at the end (of the folder when there is
    // one, else of each file system). Without a
    // progress item. Returns, in order, what became of each file; nothing goes to the error
    // sink, so that the caller reports each where it belongs.
    std::vector<Outcome> DeleteFilesSecurely(const std::vector<Target>& targets, const StopCheck& stop = {});

    // Replaces the file-system calls of this shredder (nullptr: the real ones). Not owned.
    void SetIo(Io* io);

    // Installs the sink for every shredder of the process; returns the previous one (an empty
    // function restores the default).
    static ErrorSink SetErrorSink(ErrorSink sink);
    // "An error occured while processing file: <path>\n<system text for error>\n" to the sink.
    static void ReportError(int error, const CString& path);
    // The same with a text of the suite's own in place of the system's.
    static void ReportError(const CString& reason, const CString& path);

    // The name a file takes before it is first overwritten: kStandInPrefix and 16 random
    // lower-case hexadecimal characters (".tresora-shred.0123456789abcdef").
    static constexpr const char* kStandInPrefix = ".tresora-shred.";
    static CString StandInName();
    static bool IsStandInName(const CString& name);
    // Shreds a stand-in that an interrupted run left; true when it is gone (failures go to
    // the error sink).
    static bool RemoveStandIn(const CString& path);

    uint32_t passes = 1;
    // Optional progress sink, not owned. Touched only for files large enough for this
    // shredder to set it up, and then brought to the end of its range and hidden again.
    Tresora::UI::ProgressItem* progress = nullptr;

    // The system's text for an errno value.
    static CString ErrorText(int error);

private:
    struct Job;
    struct Group;
    // The look, the checks, the open and the lock; false with the job's reason set.
    // folders: the folders a batch has opened, shared by the names in them (null: its own).
    bool Open(Job& job, const Expected* expected,
              std::map<CString, std::shared_ptr<Tresora::ShredUtils::Detail::OpenFolder>>* folders =
                  nullptr);
    // The stand-in name, then the checks once more through the open file (false: the file is
    // back under its name, with the job's reason set). Without the folder's sync.
    bool TakeStandIn(Job& job, const Expected* expected);
    // A file under its stand-in gets a name the user knows back (its own, or one beside it
    // when that was taken meanwhile).
    void PutBack(Job& job);
    // Whether the file may be written to now. Another program's open that breaks the lease is
    // let through when it only reads (the lease is given up and the job waits to take it
    // again), and keeps the file when it writes (put back, the job fails). False when the job
    // waits or failed.
    bool Watch(Job& job);
    // The same with the lease the file holds as just asked of it (F_GETLEASE's answer).
    bool Watch(Job& job, int pending);
    // Every job of a folder that holds its lease, watched (see Watch), when the last look at
    // them was kWatchInterval ago or longer.
    void WatchFolder(Group& group);
    // Tries once to take the lease of a waiting job again: true when it holds it and nothing
    // wrote to the file meanwhile (changed: put back, failed). False while it still waits.
    bool Regain(Job& job);
    // Waits a bounded time for the waiting jobs among these to regain their leases. A job
    // whose opener still has the file when the time is up goes on without a lease unless a
    // program is seen that has it open for writing (then it is kept). stop ends the wait early
    // with the jobs still waiting as they are.
    void AwaitLeases(const std::vector<Job*>& jobs, const StopCheck& stop);
    // One pass over the file: the last byte, then the rest front to back. False when the job
    // failed, or is left untouched because the run was stopped before its first byte.
    bool OverwritePass(Job& job, uint32_t pass, const StopCheck& stop, Tresora::UI::ProgressItem* shown,
                       int64_t& stepped);
    // The deletion of the stand-in, without the folder's sync. A file that a reader waits to
    // open keeps its lease (LetReadersOn gives it up).
    bool Remove(Job& job);
    // The leases still held by a folder's files up to last given up, the readers waiting to
    // open them let on: now and then, and when the folder is done.
    void LetReadersOn(Group& group, const Job* last, bool folderDone);
    // The entries of the folders of these jobs on the disk: the folder when there is one,
    // else each file system once. 0 or -1 with errno.
    int SyncFolders(const std::vector<Job*>& jobs);
    // The whole run over a list; progress, when given, follows a list of one.
    std::vector<Outcome> Run(const std::vector<Target>& targets, const StopCheck& stop,
                             Tresora::UI::ProgressItem* progress);
    bool Shred(const CString& path, const Expected* expected);
    bool OverwriteRange(int fd, int64_t offset, size_t n, int& error);

    Io* io;
};
