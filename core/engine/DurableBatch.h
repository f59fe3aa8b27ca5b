#pragma once
// Durability paid once for many files. The engine stages each output without a sync and hands
// it here (FileCipher::durableBatch); PlaceAll then makes all of them durable together (one
// syncfs per file system, or an fsync of an output alone on its file system; outputs go to
// the disk as they are written, see CFile::SetWriteBehind), gives each its final name and
// makes the names durable with one
// more sync (of the folder when there is one, else of each file system). Only
// after that may the caller give up the sources (CSecureDelete::DeleteFilesSecurely shreds a
// list the same way: each pass over every file, one sync per pass).
//
// A batch is bounded (MaxFiles() outputs or kMaxBytes of output, whichever comes first); the
// caller places it when Full() says so, and a file larger than the bound goes alone.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/engine/StagedOutputFile.h"
#include "platform/CString.h"

namespace Tresora::Security {

class DurableBatch {
public:
    // Each batch pays four syncs (outputs, their names, a shred pass, the deletions), so a
    // folder of small files wants large batches; MaxFiles() also keeps within the descriptors.
    static constexpr size_t kMaxFiles = 4096;
    static constexpr int64_t kMaxBytes = 64 * 1048576;
    // kMaxFiles, or fewer when the process's descriptor limit leaves no room for three
    // descriptors a file (output, source and its folder while it is shredded) besides 64 of
    // its own. At least 1.
    static size_t MaxFiles();

    // The steps of the batch that make things durable, replaceable so that a test can record
    // their order against the shredder's.
    class Io {
    public:
        virtual ~Io() = default;
        // Everything written on the file system that holds fd reaches the disk (syncfs).
        virtual int SyncFileSystem(int fd);
        // One file's data and metadata on the disk (fsync): the one output of a batch on its
        // file system, which then does not wait for what other programs wrote there.
        virtual int SyncFile(int fd);
        // A folder's entries on the disk.
        virtual int SyncFolder(const CString& folder);
        // An output has just taken its final name.
        virtual void Placed(const CString& finalPath);
    };

    // What became of one held output.
    struct Placement {
        int error = 0;   // 0, or the errno value of the step that failed (output removed)
        CString path;    // its final path
        dev_t device = 0;  // the output itself, so that what stands under path can be told
        ino_t inode = 0;   // from it later
    };

    DurableBatch() = default;
    ~DurableBatch();
    DurableBatch(const DurableBatch&) = delete;
    DurableBatch& operator=(const DurableBatch&) = delete;

    // Replaces the steps above (nullptr: the real ones). Not owned.
    void SetIo(Io* io);

    // Takes a staged output whose contents are written (not synced). finalName is where it
    // goes; chooseAgain gives another name when that one is taken by the time it is placed
    // (empty: none left); placed runs once it is in place and its folder synced (times and
    // modes of the folder the engine keeps). Returns the output's index in the batch. Hold,
    // Size, Full and CloseLater may be called from several threads at once; PlaceAll and
    // DiscardAll only when no other thread uses the batch.
    // mayReplace, with replace, is asked about the file the output displaces, after the two
    // have swapped names in one step (StagedOutputFile::Place): false swaps them back and
    // leaves the output out (removed; its Placement's error is ESTALE), as when the name holds
    // nothing any more. So a save that lands on the name just before is never replaced.
    size_t Hold(StagedOutputFile& output, const CString& finalName, bool replace,
                std::function<CString()> chooseAgain, std::function<void()> placed,
                Platform::NameCheck mayReplace = {});

    size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }
    bool Empty() const { return Size() == 0; }
    // The bounds are reached: place the batch before holding more.
    bool Full() const;
    // Whether an output of this many bytes is to be held at all (or go alone, as today).
    static bool Takes(int64_t bytes) { return bytes <= kMaxBytes; }

    // Makes every held output durable, places it and syncs its folder; one Placement per held
    // output, in the order held. Empties the batch.
    std::vector<Placement> PlaceAll();
    // Removes every held output without placing it.
    void DiscardAll() noexcept;

    // Takes the descriptor of a file that a placed callback deleted (its last name gone):
    // PlaceAll closes all of them together at its end, which frees their blocks at once
    // (Platform::CloseConcurrently) instead of one file after another.
    void CloseLater(int fd);

    // From a placed callback: step runs once PlaceAll has run every placed callback, and of
    // the steps given under one key only the last, in the order the steps that run were
    // given. The folder a batch fills gets its times back once, after its last output,
    // instead of once for each.
    void LastUnder(const CString& key, std::function<void()> step);

private:
    // Syncs the folders the outputs were placed in (one sync for each file system; one folder
    // alone by itself) and returns those not known to be on the disk.
    std::set<CString> SyncFolders(Io& io, const std::set<CString>& folders);
    struct Held {
        std::unique_ptr<StagedOutputFile> output;
        CString finalName;
        bool replace = false;
        std::function<CString()> chooseAgain;
        std::function<void()> placed;
        Platform::NameCheck mayReplace;
        ino_t inode = 0;
        int64_t bytes = 0;
        dev_t device = 0;    // the file system the output is on
        bool known = false;  // device is known (the output could be examined when held)
    };

    Io& Steps();
    void RunLastSteps();

    mutable std::mutex m_mutex;  // guards m_held, m_closeLater and m_bytes while filling
    std::vector<Held> m_held;
    std::vector<int> m_closeLater;
    std::vector<std::pair<CString, std::function<void()>>> m_last;  // LastUnder's, in order given
    mutable size_t m_maxFiles = 0;  // MaxFiles(), looked up once
    int64_t m_bytes = 0;
    Io* m_io = nullptr;
};

}  // namespace Tresora::Security
