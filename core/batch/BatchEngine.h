#pragma once
// The batch engine: one run of one operation over a list of files, from "these paths" to
// "this outcome per item". It scans the folders, pins each file's folder from the scan to the
// shred (WorkFolders), encrypts or decrypts the files of a batch side by side, commits the
// batch durably (DurableBatch) and only then shreds the sources, pass after pass over the
// whole batch, each only while it is still the file that was read. A stop request is read
// before each file: the batch in flight is undone (outputs not yet in place are removed, the
// sources stay) and the run ends. Front ends keep only their dialogs, texts, reports and
// thread; they learn everything through the BatchObserver.
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/batch/BatchObserver.h"
#include "core/batch/BatchOutcome.h"
#include "core/batch/BatchPlan.h"
#include "core/batch/BatchScan.h"
#include "core/batch/WorkFolders.h"
#include "core/shred/CSecureDelete.h"

namespace Tresora::Security {
class DurableBatch;
}

namespace Tresora::Batch {

class BatchEngine {
public:
    // The plan and the observer must outlive the engine.
    BatchEngine(const BatchPlan& plan, BatchObserver& observer);
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // Lists the files of the plan (see BatchScan); Run scans first when this was not called.
    void Scan();
    const std::vector<ScannedFile>& Files() const { return m_files; }

    // The whole run. Every item reached gets exactly one ItemDone, in list order; with
    // BatchPlan::undoOnStop, a stopped run then puts back the items it had done.
    BatchSummary Run(const StopRequest& stop = StopRequest());

    // How many files one batch may hold (DurableBatch::MaxFiles).
    static size_t BatchLimit();

private:
    struct Item;
    // An item done, as a stop's undoing needs it.
    struct Finished {
        size_t index = 0;
        CString output;  // as the user knows it
        std::optional<std::pair<dev_t, ino_t>> placed;  // the output placed by this run
        FileKeying keying;  // Decrypt: what the file was encrypted with
    };
    void RunEncrypt(const StopRequest& stop, bool copies);
    void RunDecrypt(const StopRequest& stop, bool copies);
    // The files of the run in order, a batch at a time: the files of a batch worked on by
    // stage(engine, item) on up to Platform::FileStepThreads() threads, each with an engine of
    // its own (engineFor(thread), made on the calling thread), until the batch is full or a
    // stop is asked for; then finish() settles the batch.
    template <class EngineFor, class Stage, class Settle>
    void StageSideBySide(const StopRequest& stop, Security::DurableBatch& batch, std::vector<Item>& items,
                         EngineFor engineFor, Stage stage, Settle finish);
    // Places a batch of encryptions (or, with undo, takes them back) and shreds the plaintexts
    // of those in place; then each item's outcome.
    void SettleEncryption(Security::DurableBatch& batch, std::vector<Item>& items, bool undo, bool copies);
    // Where the copy of the file at index goes (empty: nowhere).
    CString CopyFolder(size_t index) const;
    void RunShred(const StopRequest& stop);
    void RunRekey(const StopRequest& stop);
    // What became of each target, in order; a stop asked for meanwhile leaves those not yet
    // overwritten untouched, unless the shred is not to stop (an undoing's).
    std::vector<CSecureDelete::Outcome> ShredTargets(const std::vector<CSecureDelete::Target>& targets,
                                                     bool stoppable = true);
    // Puts back the items of a stopped run that it had done (BatchPlan::undoOnStop).
    void Undo();
    // The outcome of putting back finished item k (see BatchObserver::ItemUndone).
    void Undone(const Finished& item, Outcome outcome, const CString& now, int code = 0, int error = 0,
                const CString& reason = CString());
    // Takes an item of a side-by-side run in hand: its size, and the lock of large (a deferred
    // lock on the run's large-file mutex) for a file large enough to be worked on alone; then
    // tells the observer. st is what the file's path showed (known: it could be looked at).
    // False when the item is not to be worked on: its folder was not reached again (result
    // set) or a stop was asked for (skipped).
    bool TakeInHand(Item& item, std::unique_lock<std::mutex>& large, const StopRequest& stop, struct stat& st,
                    bool& known);
    // The observer's calls, one at a time.
    void Started(size_t index, int64_t bytes);
    void Finish(const Item& item, Outcome outcome, int code = 0, int error = 0,
                const CString& reason = CString());

    const BatchPlan& m_plan;
    BatchObserver& m_observer;
    std::vector<ScannedFile> m_files;
    bool m_scanned = false;
    BatchSummary m_summary;
    WorkFolders m_folders;
    std::unique_ptr<CSecureDelete> m_shredder;
    const StopRequest* m_stop = nullptr;  // the stop of the run under way
    std::vector<Finished> m_finished;     // with undoOnStop: the items done, in list order
    std::mutex m_observing;
};

}  // namespace Tresora::Batch
