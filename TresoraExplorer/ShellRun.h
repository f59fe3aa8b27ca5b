#pragma once
// The work of the operation dialog without its window: the selection expanded into work
// items, the runs (encrypt, decrypt, self-extracting file and e-mail attachment, zip, shred,
// change password), their report rows, summary and heading texts, and the password cache.
// The window hands in callbacks for its status line, bars, message pumping and Cancel;
// questions go through the prompt seam (platform/Prompt.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TresoraExplorer/MenuModel.h"
#include "TresoraExplorer/WorkList.h"
#include "app/operations/ContainerStep.h"
#include "core/batch/BatchOutcome.h"
#include "core/engine/FileCipher.h"
#include "core/settings/CipherSettings.h"
#include "core/util/ElapsedTime.h"
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::UI {
class BesideWait;
class ProgressItem;
class TempCopyFolder;
}

namespace Tresora::Batch {
struct BatchPlan;
}

namespace Tresora::Explorer {

// The modes a cancelled or stopped run moves to (the heading and summary follow them).
inline constexpr int ShellCancelling = 6;
inline constexpr int ShellStopping = 8;

// What a run needs of its window; every member may stay empty.
struct ShellRunHost {
    std::function<void(const CString& text)> status;  // the status line
    std::function<void(bool show)> showTotal;         // the total bar and its label
    std::function<void(int position, int range)> total;
    // Lets the window work while files are worked on; a Cancel the user confirms meanwhile
    // calls ShellRun::RequestCancel.
    std::function<void()> pump;
    // How the window waits while the engine works beside it (not owned; null: it sleeps between
    // two pumps).
    Tresora::UI::BesideWait* wait = nullptr;
    // Cancel is hidden while a cancelled run undoes its files.
    std::function<void(bool shown)> cancelShown;
    std::function<void(int mode)> modeChanged;
    // Opens a new e-mail with the file attached; false when none could be made. Empty: the
    // desktop's mail program.
    std::function<bool(const CString& path)> sendMail;
    // Not owned. The batch engine moves it from its own threads: a window hands a proxy that
    // shows the changes on its thread (GuiProgressProxy).
    Tresora::UI::ProgressItem* fileProgress = nullptr;
};

// How the summary shows a finished run.
struct ShellSummary {
    enum class Image { Success, Failures, Cancelled };
    Image image = Image::Success;
    CString text;        // the summary line
    CString timeText;    // "Time taken: ..."
    CString reportButton;  // "View Errors", "View Report", or empty: no button
};

class ShellRun {
public:
    ShellRun(int mode, std::vector<CString> selection, ShellRunHost host = {});
    ~ShellRun();
    ShellRun(const ShellRun&) = delete;
    ShellRun& operator=(const ShellRun&) = delete;

    // What the dialogs asked before the run: the password (the new one for a password
    // change), its hint, the old password of a change, and the destination (a folder for the
    // copies, the output file of a self-extracting file, zip or attachment).
    Tresora::Platform::Secret password;
    CString hint;
    Tresora::Platform::Secret oldPassword;
    CString destination;
    // Handed to the batch engine's file engines (tests act at a file's stages).
    Tresora::Security::FileCipher::StageHook stageHook;

    // The run's end: the summary stays open, or the operation window is to close (a shred not
    // confirmed, a self-extracting file too large, a zip that cannot be made, the e-mail).
    enum class End { Summary, Close };
    // Expands the selection and runs the mode's work, asking what the mode asks first.
    End Start();

    // Honoured between two files.
    void RequestCancel() { cancelRequested = true; }
    bool CancelRequested() const { return cancelRequested; }

    void ExpandSelection();
    // The encrypt and decrypt runs, in place or into copies; a cancelled one is put back by the
    // batch engine (see ReportUndone).
    void RunCipher(bool encrypt);
    // false when the run ended the dialog itself.
    bool RunSelfExtractor(bool attachment);
    bool RunZip();
    void RunShred();
    // What the window shows as the work item at k is taken in hand: the status line, its
    // events pumped, the overall bar (on the window's thread).
    std::function<void(size_t)> FollowWork(size_t total);
    // A run of the batch engine, given the call to make as each file is taken in hand.
    using EngineRun = std::function<Tresora::Batch::BatchSummary(const std::function<void(size_t)>& started)>;
    // Runs the engine beside the window (RunFollowing), so that small files are worked on side
    // by side, while this (the window's) thread shows the latest work item taken in hand and
    // lets the window work, Cancel included, until the run ends. taken(k) is called on the
    // engine's threads as the work item at k is taken in hand, before it is worked on. A cancel
    // confirmed as the last file finished still counts: the summary says stopped.
    Tresora::Batch::BatchSummary RunAside(const EngineRun& run, const std::function<void(size_t)>& taken = {});
    void RunChangePassword();
    // The total size of the work items' files (folders count nothing).
    uint64_t GetSelectionSize() const;

    int Mode() const { return mode; }
    const std::vector<WorkItem>& Work() const { return work; }
    const std::vector<WorkItem>& Done() const { return done; }
    const ShellSummary& Summary() const { return summary; }
    // The heading of the mode, or empty.
    static CString Heading(int mode);

    // The report: failed rows first, then the done rows, in a page of our own.
    void ResetReport();
    void AddReportRow(const CString& path, const CString& reason, const CString& status,
                      bool failed);
    CString BuildReportPage() const;
    int FailedRows() const { return failedRowCount; }
    int DoneRows() const { return doneRowCount; }

    // The password cache, used only while "CachePassword" is on: reading leaves both
    // texts as they are when it is empty.
    static void ReadPasswordCache(Tresora::Platform::Secret& password, CString& hint);
    static void StorePasswordCache(const CString& password, const CString& hint);

private:
    void SetStatus(const CString& prefix, const CString& path);
    void ShowTotal(bool show);
    void Pump();
    void SetMode(int newMode);
    void ShowSummary(ElapsedClock::time_point start, int doneCount, int failedCount,
                     int warningCount);
    // After a cancel the engine has put back what the run did: the mode says so, and the
    // report holds what putting each back did (for copies, only those that stayed).
    void ReportUndone(bool copy, const std::vector<std::optional<Tresora::Batch::ItemResult>>& results,
                      const std::vector<std::optional<Tresora::Batch::ItemResult>>& undone);
    // Encrypts each work item into copies and hands the copy to add, which returns why it
    // could not take it (empty: taken); counts and report rows follow.
    void PackCopies(Tresora::UI::TempCopyFolder& copies, int& doneCount, int& failedCount,
                    const std::function<CString(const WorkItem&, const CString&)>& add);
    // The attachment's last steps: the self-extracting file zipped, then the offer to mail it.
    void SendAttachment();

    int mode;
    const int baseMode;  // the mode the run was started in
    std::vector<CString> selection;
    ShellRunHost host;
    // The questions of the run, as boxes titled with the menu's title.
    const Tresora::UI::StepQuestions questions;
    std::vector<WorkItem> work;
    std::vector<WorkItem> done;
    // Set by the window (as it pumps) or a signal and read by the batch engine on its threads.
    std::atomic<bool> cancelRequested{false};
    // Set on the engine's thread when a cancelled run begins to put back what it did.
    std::atomic<bool> undoing{false};
    ShellSummary summary;

    int failedRowCount = 0;
    int doneRowCount = 0;
    std::vector<CString> failedRows;
    std::vector<CString> doneRows;
};

// The summary line of a mode (what the table of the operation window says).
CString SummaryText(int mode, bool cancelled, int doneCount, int failedCount, int warningCount,
                    const CString& folder);

}  // namespace Tresora::Explorer
