#pragma once
// The base of the batch operations on the listed files, with the encrypt and decrypt loops
// (each the other's rollback); each operation built on it has a header of its own. One
// processor serves one request: constructed, fields set, Run, deleted. Run asks its dialogs
// and questions on the UI thread and hands ProcessFiles to the host's RunWork.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/operations/OperationHost.h"
#include "core/batch/BatchPlan.h"
#include "core/batch/BatchOutcome.h"
#include "core/engine/FileCipher.h"
#include "core/settings/CipherSettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/model/ReportData.h"
#include "core/util/ElapsedTime.h"
#include "platform/CString.h"

namespace Tresora::Security {
class DurableBatch;
}

namespace Tresora::UI {

class TempCopyFolder;

// One item a loop completed: what a rollback needs, independent of the list.
struct DoneRecord {
    size_t item = 0;        // index in the run's snapshot (for the row's name)
    CString source;         // the file the loop read
    CString output;         // the file it wrote
    CString folderKey;
    CString hint;           // the hint the output carries (decrypt: the file's own hint)
    Tresora::Security::CipherSettings cipher;  // decrypt: the settings the file was made with
    bool cipherKnown = false;
    bool folderItem = false;  // a folder counted done without work (never rolled back)
    // Encrypt in place: the source as the engine read it. Only that file is shredded: one
    // saved over, replaced or given another name meanwhile stays.
    std::optional<CSecureDelete::Expected> expected;
};

class ProjectProcessor {
public:
    ProjectProcessor(OperationHost& host, bool selectedOnly);
    virtual ~ProjectProcessor();
    ProjectProcessor(const ProjectProcessor&) = delete;
    ProjectProcessor& operator=(const ProjectProcessor&) = delete;

    virtual void ShowReport(int& done, int& failed, int& remaining, int warnings) = 0;
    virtual void ProcessFiles() = 0;
    virtual void Run() = 0;

    // The item indexes of the run (the snapshot is taken on first use).
    std::vector<size_t> CollectItems();

    int EncryptItems();
    int DecryptItems();

    CString archivePath;
    bool selectedOnly;
    Tresora::Platform::Secret password;
    CString hint;
    CString destination;
    bool sendTo = false;
    ReportData report;
    std::vector<DoneRecord> processed;
    bool rollbackRun = false;
    // Handed to the batch engine's file engines (tests act at a file's stages).
    Tresora::Security::FileCipher::StageHook stageHook;

    const std::vector<OperationItem>& Snapshot();

protected:
    // The password rule: single sign-on with a master password longer than five characters
    // needs no password (only the destination part when asked); otherwise the full dialog.
    bool AskPassword(OperationDialog dialog, int mode, bool needsDestination, CString& path);
    // "%s already exists. Would you like to overwrite?" when path exists: false on No.
    bool ConfirmOverwrite(const CString& path);
    // The record of snapshot item index, read from its path and written to output.
    DoneRecord RecordOf(size_t index, const CString& output);
    // Begins and ends the overall progress of a loop.
    void BeginLoop(size_t count);
    void EndLoop();
    // Rollback of a cancelled copy run: its copies are removed (shredded when decrypted).
    void RemoveCopies(bool shred);
    void AddFailedRow(const CString& name, int code);
    // Shreds the source of an in-place encryption if it is still the file the engine read;
    // empty when it is gone, else why it stays.
    CString ShredSource(const DoneRecord& record);
    CString ElapsedText() const;

    // One run of the batch engine over the snapshot items at order (plan.files is filled here):
    // the label (verb and the file's name) and the overall bar follow the file taken in hand,
    // the cancel flag is read between two files, and each item's result lands in results at
    // its place in order (none: not reached). A path listed twice is worked on once and its
    // result goes to both.
    Tresora::Batch::BatchSummary RunBatch(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& order,
                                          const char* verb,
                                          std::vector<std::optional<Tresora::Batch::ItemResult>>& results,
                                          const std::function<void(size_t)>& started = {});

    // The encrypted copies of the snapshot items at order for a container, through the batch
    // engine, each in its own sub-folder of copies (the files inside carry no hint of their
    // own); the label and bar as RunBatch.
    Tresora::Batch::BatchSummary StageCopies(TempCopyFolder& copies, const std::vector<size_t>& order,
                                             std::vector<std::optional<Tresora::Batch::ItemResult>>& results);

    // The paths and library names of the snapshot items at order, for the batch engine: a file
    // of a folder the user added is reached from that folder.
    void ListOf(const std::vector<size_t>& order, std::vector<CString>& paths, std::vector<CString>& names);

    // Calls each for every item of order that its run reached and did not undo, in order.
    void EachResult(const std::vector<size_t>& order,
                    const std::vector<std::optional<Tresora::Batch::ItemResult>>& results,
                    const std::function<void(size_t k, const Tresora::Batch::ItemResult&, const OperationItem&)>& each);
    // What the window shows as each file of order is taken in hand: the label (verb and the
    // file's name) and the overall bar; its cancel flag is read between two files (before every
    // file but the first) and sets stop. started follows.
    std::function<void(size_t)> FollowItems(const std::vector<size_t>& order, const char* verb,
                                            std::atomic<bool>& stop, const std::function<void(size_t)>& started);

    OperationHost& host;
    std::unique_ptr<CSecureDelete> shredder;
    ElapsedClock::time_point start;

private:
    // One file of each loop: the engine's commit step for that file. A thrown exception is
    // the item's failure; what the engine left is its own to clean. With a batch the engine
    // may hand its output to it instead of placing it (the loop places the batch).
    int EncryptOne(class EncryptContext& ctx, const OperationItem& item, const DoneRecord* undo,
                   DoneRecord& record, Tresora::Security::DurableBatch* batch);
    int DecryptOne(class DecryptContext& ctx, const OperationItem& item, const DoneRecord* undo,
                   DoneRecord& record, Tresora::Security::DurableBatch* batch);

    // The loops through the batch engine: a whole run, copies into a folder included
    // (rollbacks go through the loops of their own).
    int EncryptBatch();
    int DecryptBatch();
    // A copy sent to a folder keeps the folders of its library name there: plan learns each
    // file's folder from the items at these places of the snapshot.
    void PlanCopyFolders(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& items);
    // The steps of DecryptBatch: the snapshot items of order that are files (placeOf gets
    // each one's place among them, folders keep theirs); the engine's run over those files,
    // reading each one's hint and cipher settings as it is taken in hand.
    std::vector<size_t> FilesOf(const std::vector<size_t>& order, std::vector<size_t>& placeOf);
    Tresora::Batch::BatchSummary RunDecryption(
        const std::vector<size_t>& files, std::vector<std::optional<Tresora::Batch::ItemResult>>& results,
        std::vector<CString>& hints, std::vector<std::optional<Tresora::Security::CipherSettings>>& ciphers);

    std::vector<OperationItem> snapshot;
    bool snapshotTaken = false;
};

// "File" for 1, "Files" otherwise.
const char* FileWord(int count);
// Text with printf-style arguments.
CString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Tresora::UI
