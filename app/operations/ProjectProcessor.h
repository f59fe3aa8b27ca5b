#pragma once
// The base of the batch operations on the listed files, with the encrypt and decrypt loops
// (a cancelled one rolled back by the batch engine); each operation built on it has a header
// of its own. One
// processor serves one request: constructed, fields set, Run, deleted. Run asks its dialogs
// and questions on the UI thread and hands ProcessFiles to the host's RunWork.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/operations/ContainerStep.h"
#include "app/operations/ListedRun.h"
#include "app/operations/OperationHost.h"
#include "core/batch/BatchPlan.h"
#include "core/batch/BatchOutcome.h"
#include "core/engine/FileCipher.h"
#include "core/settings/CipherSettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/model/ReportData.h"
#include "core/util/ElapsedTime.h"
#include "core/util/FormatText.h"
#include "platform/CString.h"

namespace Tresora::UI {

class TempCopyFolder;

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

    // The encrypt and decrypt loops, in place or as copies into the destination (sendTo), on
    // the batch engine; a cancelled loop is rolled back (ReportUndone).
    int EncryptItems();
    int DecryptItems();

    CString archivePath;
    bool selectedOnly;
    Tresora::Platform::Secret password;
    CString hint;
    CString destination;
    bool sendTo = false;
    ReportData report;
    // Handed to the batch engine's file engines (tests act at a file's stages).
    Tresora::Security::FileCipher::StageHook stageHook;

    const std::vector<OperationItem>& Snapshot();
    // The stop of a run: stop (set as files are taken), or the window's cancel flag.
    Tresora::Batch::StopRequest StopOf(const std::atomic<bool>& stop);

protected:
    // The password rule: single sign-on with a master password longer than five characters
    // needs no password (only the destination part when asked); otherwise the full dialog.
    bool AskPassword(OperationDialog dialog, int mode, bool needsDestination, CString& path);
    // "%s already exists. Would you like to overwrite?" when path exists: false on No.
    bool ConfirmOverwrite(const CString& path);
    // Begins and ends the overall progress of a loop.
    void BeginLoop(size_t count);
    void EndLoop();
    void AddFailedRow(const CString& name, int code);
    CString ElapsedText() const;

    // One run of the batch engine over the snapshot items at order (plan.files is filled here):
    // the label (verb and the file's name) and the overall bar follow the file taken in hand,
    // the cancel flag is read between two files and within them, and each item's result lands
    // in results at its place in order (none: not reached), what undoing it after a cancel did
    // in undone. A path listed twice is worked on once and its result goes to both.
    Tresora::Batch::BatchSummary RunBatch(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& order,
                                          const char* verb, ListedResults& results,
                                          ListedResults* undone = nullptr);
    // The report of a cancelled run, refilled with what putting its files back did; the
    // library's entries follow the files back.
    void ReportUndone(const std::vector<size_t>& order, const ListedResults& results, const ListedResults& undone);

    // The encrypted copies of the snapshot items at order packed into a container (PackCopies),
    // each made in its own sub-folder of copies (the files inside carry no hint of their own)
    // and handed to add; the label and bar as RunBatch.
    Tresora::Batch::BatchSummary StageCopies(TempCopyFolder& copies, const std::vector<size_t>& order,
                                             ListedResults& results, PackedRows& rows,
                                             const std::function<CString(size_t k, const CString& copy)>& add);
    // Calls each for every item of order with a row, in order.
    void EachRow(const std::vector<size_t>& order, const PackedRows& rows,
                 const std::function<void(const ItemRow&, const OperationItem&)>& each);
    // The container step's questions, through the host.
    StepQuestions Questions();

    // The paths and library names of the snapshot items at order, for the batch engine: a file
    // of a folder the user added is reached from that folder.
    void ListOf(const std::vector<size_t>& order, std::vector<CString>& paths, std::vector<CString>& names);

    // Calls each for every item of order that its run reached and did not undo, in order.
    void EachResult(const std::vector<size_t>& order, const ListedResults& results,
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
    // A copy sent to a folder keeps the folders of its library name there: plan learns each
    // file's folder from the items at these places of the snapshot.
    void PlanCopyFolders(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& items);
    // The snapshot items of order that are files (placeOf gets each one's place among them,
    // folders keep theirs).
    std::vector<size_t> FilesOf(const std::vector<size_t>& order, std::vector<size_t>& placeOf);

    std::vector<OperationItem> snapshot;
    bool snapshotTaken = false;
};

// "File" for 1, "Files" otherwise.
const char* FileWord(int count);

}  // namespace Tresora::UI
