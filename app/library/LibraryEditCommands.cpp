/*
 * Adds, removes, shreds, favourites and moves library entries, turning list rows into (path,
 * folder key) pairs before the model changes. Picked and dropped files go through AddFileUnder,
 * which takes one file or hands a folder to AddFolderContents for a scan and a bulk comparison.
 * Shredding runs from the confirmation through RunShred, which maps rows to distinct paths, to the
 * removal of the shredded entries and the report. Row numbers and the current folder can change
 * while messages are pumped, so the long commands work from copies. Short ones such as
 * AddEntryToLibrary leave counts and list to the caller.
 */
#include "app/library/LibraryEditCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/library/LibraryController.h"
#include "app/library/LibraryViewDetail.h"
#include "core/batch/BatchEngine.h"
#include "core/library/FolderScanner.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/shred/CSecureDelete.h"
#include "core/util/ElapsedTime.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

using LibraryViewDetail::FileNameOf;
using LibraryViewDetail::IsKey;
using Tresora::Platform::EqualsNoCase;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace {

constexpr const char* kCantAddHere = "You can\u2019t add files to this folder.";
constexpr const char* kCantAddToCloud =
    "You cannot add files to \u2018Cloud\u2019 folders.\n\nTo add a files to your cloud folder:\n"
    "1) Open your Cloud folder\n2) Add the required files or folders\n3) Click the Cloud "
    "refresh button on the library toolbar.";
constexpr const char* kCantDragToCloud =
    "You cannot drag files to \u2018Cloud\u2019 folders. To add a file to this folder:\n\n1) "
    "Navigate to the correct location on your computer\n2) Add the file. Your cloud folder "
    "will now be updated with the new files";
constexpr const char* kCantDeleteCloud =
    "You cannot delete cloud files from your library. To delete a cloud file:\n\n1) Navigate "
    "to the correct location on your computer and delete the file\n2) Click the cloud "
    "\u2018Refresh\u2019 button to update your library";

constexpr int kShredHelpTopic = 9;

CString Plural(int n) { return n >= 2 ? "s" : ""; }

// The view's shredding through the batch engine: the label and the bar follow the file taken
// in hand, and each path's outcome is kept for the rows.
class ShredProgress : public Tresora::Batch::BatchObserver {
public:
    // Both vectors belong to the caller and must already hold one slot for each path, because
    // ItemDone writes by index without growing them.
    ShredProgress(WorkProgress& progress, size_t count, std::vector<char>& gone, std::vector<char>& reached)
        : m_progress(progress), m_count(int(count)), m_gone(gone), m_reached(reached) {}
    void ItemStarted(size_t index, const CString& path, int64_t) override {
        m_progress.SetOverall(int(index), m_count);
        m_progress.SetLabel("Shredding:" + FileNameOf(path));
        Tresora::PumpWaitingMessages();
    }
    void ItemDone(const Tresora::Batch::ItemResult& item) override {
        // A cancelled item keeps both flags at 0, which is how ShredSelectedFiles knows to leave
        // its row out of the report.
        if (item.outcome == Tresora::Batch::Outcome::Cancelled) return;
        // Reached and gone differ for a file that was tried and failed: reached is 1 and gone is
        // 0, so it is reported as a failure even in a cancelled run.
        m_reached[item.index] = 1;
        m_gone[item.index] = Tresora::Batch::IsDone(item.outcome);
        // Why a file stays goes to the program's sink (the user sees it), not only a row.
        if (item.error != 0) CSecureDelete::ReportError(item.error, item.path);
        else if (!item.reason.empty()) CSecureDelete::ReportError(item.reason, item.path);
    }

private:
    WorkProgress& m_progress;
    int m_count;
    std::vector<char>& m_gone;
    std::vector<char>& m_reached;
};

// The view's progress in the frame's status bar, and its cancel flag.
class ViewProgress : public WorkProgress {
public:
    ViewProgress(LibraryFrame& frame, const std::atomic<bool>& cancel)
        : m_frame(frame), m_cancel(cancel) {}
    void SetOverall(int position, int range) override {
        m_frame.SetProgressRange(0, range);
        m_frame.SetProgressPos(position);
    }
    void SetLabel(const CString& text) override { m_frame.SetStatusLabel(text); }
    bool CancelRequested() override { return m_cancel.load(); }
    ProgressItem* FileProgress() override { return nullptr; }

private:
    LibraryFrame& m_frame;
    const std::atomic<bool>& m_cancel;
};

}  // namespace

void LibraryEditCommands::AddFiles() {
    if (m_view.IsBusy()) return;
    if (m_view.IsSpecialFolderKey(m_view.m_currentKey)) return m_view.Message(kCantAddHere);
    if (m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey)) return m_view.Message(kCantAddToCloud);
    std::vector<CString> paths =
        m_view.m_s.shell->PickFiles("Add file(s) to your project", "All files (*.*)|*.*|");
    {
        BusyScope busy(m_view);
        // One copy serves the whole selection, so the files stay together even if the current
        // folder changes between two of them.
        const CString key = m_view.m_currentKey;
        for (const CString& path : paths) AddFileUnder(path, key, true);
    }
    m_view.UpdateItemCount(m_view.m_currentKey);
    m_view.RefreshList();
}

void LibraryEditCommands::AddFolder() {
    if (m_view.IsBusy()) return;
    if (m_view.IsSpecialFolderKey(m_view.m_currentKey)) return m_view.Message(kCantAddHere);
    if (m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey)) return m_view.Message(kCantAddToCloud);
    CString path = m_view.m_s.shell->PickFolder("Add folder to your project");
    if (!path.empty()) AddFolderPath(path);
}

bool LibraryEditCommands::AddFile(const CString& path, bool refreshCounts) {
    return AddFileUnder(path, m_view.m_currentKey, refreshCounts);
}

bool LibraryEditCommands::AddFileToFolder(const CString& path, const CString& key,
                                        bool refreshCounts) {
    return AddFileUnder(path, key, refreshCounts);
}

// Returns true only when a single file was added. A folder gives false even though its files go
// in, so false does not mean the library is unchanged.
bool LibraryEditCommands::AddFileUnder(const CString& path, CString key, bool refreshCounts) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is not scanned as one and goes on to
    // FileEntryOf below.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        BusyScope busy(m_view);
        AddFolderContents(path, key);
        m_view.RefreshList();
        m_view.m_modified = true;
        return false;
    }
    bool added = false;
    CSADirRead::CSAFileEntry entry;
    // The lookup goes by path and not by folder key, so a file already filed under another folder
    // is not added a second time.
    if (FolderScanner::FileEntryOf(path, entry) && !m_view.m_model.findFileInList(path)) {
        entry.name = FileNameOf(path);
        entry.folderKey = key;
        m_view.m_model.addFileToLibrary(entry, key);
        m_view.m_modified = true;
        added = true;
    }
    if (refreshCounts) m_view.UpdateFolderCounts(key, EqualsNoCase(key, m_view.m_currentKey));
    return added;
}

// Unlike AddFileUnder, it does not look for the path in the library first, and it leaves counts
// and list as they are; a caller that needs either must see to it.
bool LibraryEditCommands::AddEntryToLibrary(CSADirRead::CSAFileEntry entry, const CString& key) {
    entry.folderKey = key;
    m_view.m_model.addFileToLibrary(std::move(entry), key);
    m_view.m_modified = true;
    return true;
}

void LibraryEditCommands::AddFolderPath(const CString& path) {
    if (m_view.IsBusy()) return;
    BusyScope busy(m_view);
    AddFolderContents(path, m_view.m_currentKey);
    m_view.RefreshList();
    m_view.m_modified = true;
}

// Holds no BusyScope of its own; both callers take one before calling, since messages are pumped
// here.
void LibraryEditCommands::AddFolderContents(const CString& root, CString key) {
    m_view.m_s.list->FreezeRows(true);
    m_view.BusyDisplayOn("Checking files...");
    FolderScanner scan;
    scan.GetDirs(root.c_str(), true);
    scan.ClearFiles();
    scan.GetFiles("*.*", true, false);
    m_view.BusyDisplayOff();
    scan.buildWorkDirectorys(root);

    CSADirRead::FileList& found = scan.Files();
    const size_t n = found.size();
    const bool progress = n > 50;
    if (progress) {
        m_view.m_s.frame->ShowProgress(true, false, false);
        m_view.m_s.frame->SetProgressPos(0);
        m_view.m_s.frame->SetProgressRange(0, int(n / 4));
    }
    // set_difference needs both ranges sorted by the same comparison. The model's own list is
    // sorted in place here, so adding a folder can change the order of Files().
    std::sort(found.begin(), found.end());
    CSADirRead::FileList& all = m_view.m_model.Files();
    std::sort(all.begin(), all.end());
    CSADirRead::FileList fresh;
    // One pass leaves what the library lacks: with a, b, c found and b already held, fresh gets a
    // and c. This spares a search of the library for each file.
    std::set_difference(found.begin(), found.end(), all.begin(), all.end(),
                        std::back_inserter(fresh));
    // Equal paths found twice (never from one scan) would be added once.
    size_t added = 0;
    const SharedText sharedKey(key);  // one text for every entry added
    for (auto& e : fresh) {
        e.folderKey = sharedKey;
        m_view.m_model.addFileToLibrary(std::move(e), key);
        m_view.m_modified = true;
        ++added;
        if (progress && added % 5 == 0) {
            m_view.m_s.frame->SetProgressPos(int(added / 5));
            m_view.m_s.frame->SetStatusLabel("Adding files...");
            // Lets the window work through its messages during a long add. The open folder may
            // change here, so the code below asks for m_currentKey afresh instead of taking key
            // for it.
            Tresora::PumpWaitingMessages();
        }
    }
    m_view.UpdateFolderCounts(key, EqualsNoCase(key, m_view.m_currentKey));
    m_view.UpdateItemCount(m_view.m_currentKey);
    m_view.m_s.list->FreezeRows(false);
    m_view.RefreshList();
    m_view.m_s.frame->ShowProgress(false, false, false);
}

void LibraryEditCommands::RemoveSelectedFiles() {
    if (m_view.IsBusy()) return;
    if (m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey)) return m_view.Message(kCantDeleteCloud);
    std::vector<long> rows = m_view.m_s.list->SelectedRows();
    if (rows.empty()) return m_view.Message("No items were selected.");

    BusyScope busy(m_view);
    // Row numbers lose their meaning once entries go, so the rows are turned into paths and keys
    // before the removal. A row without an entry is passed over.
    CSADirRead::PathKeyList pairs;
    pairs.reserve(rows.size());
    for (long row : rows)
        if (const auto* e = m_view.ShownEntry(row)) pairs.emplace_back(e->path, e->folderKey);
    m_view.m_s.list->FreezeRows(true);
    // The row above the first removed one is selected afterwards: first row 5 gives 4, and row 0
    // gives -1, the value other commands here pass after taking rows away.
    const long first = rows.front() - 1;
    m_view.m_s.frame->SetStatusLabel("Removing Files...");
    m_view.m_s.frame->ShowProgress(true, false, false);
    m_view.m_s.frame->SetProgressRange(0, int(pairs.size()));
    m_view.m_s.frame->SetProgressPos(0);
    m_view.m_model.removeLibraryFiles(pairs);
    m_view.m_s.frame->SetProgressPos(int(pairs.size()));
    m_view.UpdateItemCount(m_view.m_currentKey);
    m_view.m_s.frame->ShowProgress(false, false, false);
    m_view.m_s.list->SelectOnly(first);
    m_view.m_s.list->FreezeRows(false);

    // The rows of a special folder can come from several folders, so every folder in the library
    // is counted again.
    if (m_view.IsSpecialFolderKey(m_view.m_currentKey)) {
        std::vector<CString> keys;
        for (const auto& [key, entries] : m_view.m_model.Library()) keys.push_back(key);
        for (const CString& key : keys) m_view.UpdateFolderCounts(key, false);
    }
    m_view.UpdateFolderCounts(m_view.m_currentKey, true);
    if (m_view.m_s.header->FilterActive())
        m_view.m_s.header->SetFileCount(int(m_view.m_model.LibraryWithFilter().size()),
                                 int(m_view.FolderEntries(m_view.m_currentKey).size()));
    m_view.RefreshList();
    m_view.m_modified = true;
    m_view.SaveLibrary(m_view.LibraryPath());
}

// Changes the model only; the modified mark, the counts and the list are left to the caller.
void LibraryEditCommands::RemoveLibraryFile(const CString& path, const CString& key) {
    m_view.m_model.removeLibraryFile(path, key);
}

bool LibraryEditCommands::ConfirmShred(size_t count) {
    const CString question =
        count == 1 ? CString("You are about to destroy 1 file from your computer.\n\nThis opperation "
                             "cannot be undone, are you sure you would like to continue?")
                   : "You are about to destroy " + std::to_string(count) +
                         " files from your computer.\n\nThis opperation cannot be undone, are you "
                         "sure you would like to continue?";
    for (;;) {
        PromptAnswer answer =
            ShowPrompt(question, kMessageTitle, PromptIcon::Warning, PromptButtons::YesNoHelp);
        // Help shows the topic and asks again; any other answer ends the loop, and only Yes
        // permits the shredding.
        if (answer != PromptAnswer::Help) return answer == PromptAnswer::Yes;
        m_view.m_s.shell->ShowHelpTopic(kShredHelpTopic);
    }
}

// The files are shredded by the batch engine in the runner's work (in the window, on a
// worker); the rows and the library follow on this thread, once it has ended. A path filed
// under several keys is shredded once and counts for each of its rows.
LibraryEditCommands::ShredRun LibraryEditCommands::RunShred(const CSADirRead::PathKeyList& pairs) {
    ShredRun run;
    run.pathOf.resize(pairs.size());
    std::unordered_map<CString, size_t> seen;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // emplace leaves a known path alone and returns its old index. Pairs (a, k1), (b, k1), (a,
        // k2) give paths a, b and pathOf 0, 1, 0.
        auto [at, added] = seen.emplace(pairs[i].first, run.paths.size());
        if (added) run.paths.push_back(pairs[i].first);
        run.pathOf[i] = at->second;
    }
    // Sized before the run because the observer holds references to them; 0 means neither shredded
    // nor reached until ItemDone says otherwise.
    run.gone.assign(run.paths.size(), 0);
    run.reached.assign(run.paths.size(), 0);
    ViewProgress view(*m_view.m_s.frame, m_view.m_cancel);
    m_view.m_s.runner->RunWork(view, [&](WorkProgress& progress) {
        Tresora::Batch::BatchPlan plan;
        plan.operation = Tresora::Batch::Operation::Shred;
        plan.files = run.paths;
        plan.progress = progress.FileProgress();
        ShredProgress observer(progress, run.paths.size(), run.gone, run.reached);
        Tresora::Batch::BatchEngine engine(plan, observer);
        const Tresora::Batch::BatchSummary summary =
            engine.Run(Tresora::Batch::StopRequest(std::function<bool()>([&] { return progress.CancelRequested(); })));
        // A cancel that came after the last file changes nothing.
        run.cancelled = summary.stopped && summary.cancelled > 0;
    });
    return run;
}

void LibraryEditCommands::ShredSelectedFiles() {
    if (m_view.IsBusy()) return;
    std::vector<long> rows = m_view.m_s.list->SelectedRows();
    if (rows.empty()) {
        m_view.Message("No files selected. Please select the files you would like to " +
                OperationWord(OpShred) + " and try again.");
        return;
    }
    if (!ConfirmShred(rows.size())) return;

    // What is shredded and removed is fixed now: rows move while the loop lets messages in.
    CSADirRead::PathKeyList pairs;
    for (long row : rows)
        if (const auto* e = m_view.ShownEntry(row)) pairs.emplace_back(e->path, e->folderKey);

    BusyScope busy(m_view);
    // A flag left over from earlier would count as a cancel of the new run, so it is cleared
    // before RunShred reads it.
    m_view.m_cancel = false;
    const auto start = m_view.m_s.clock->Monotonic();
    m_view.m_s.frame->SetProgressPos(0);
    m_view.m_s.frame->SetProgressRange(0, int(pairs.size()));
    m_view.m_s.frame->ShowProgress(true, false, true);
    const ShredRun run = RunShred(pairs);

    std::vector<ReportRow> report;
    CSADirRead::PathKeyList done;
    int shredded = 0, failed = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // A file the run never reached, or undone by the cancel, is as it was: no row.
        if (run.cancelled && !run.reached[run.pathOf[i]]) continue;
        const CString name = FileNameOf(pairs[i].first);
        // pathOf leads from the row to its path's outcome. If a was shredded, b failed and c was
        // cancelled, the report has Ok for a, Fail for b and the closing cancel line, with 1
        // shredded and 1 failed.
        if (run.gone[run.pathOf[i]]) {
            ++shredded;
            done.push_back(pairs[i]);
            report.push_back({name, "-", "Ok", false});
        } else {
            report.push_back({name, "Failed to Shred file", "Fail", true});
            ++failed;
        }
    }
    if (run.cancelled) report.push_back({"Shred was cancelled", "-", "Fail", true});

    if (!done.empty()) {
        m_view.m_model.removeLibraryFiles(done);
        m_view.m_modified = true;
        m_view.m_s.list->SelectOnly(-1);
    }
    m_view.RefreshCounts();
    m_view.m_s.frame->ShowProgress(false, false, false);
    m_view.m_cancel = false;
    const CString extra =
        "Time taken: " +
        FormatElapsedSeconds(std::chrono::duration<double>(m_view.m_s.clock->Monotonic() - start).count());
    m_view.RefreshList();
    ReportShred(shredded, failed, extra, report);
}

void LibraryEditCommands::ReportShred(int shredded, int failed, const CString& extra,
                                      const std::vector<ReportRow>& report) {
    CString message;
    int result = 0;
    // The result is 2 for a mixed run, 1 when only failures were counted and 0 otherwise. With 3
    // shredded and 1 failed the text is "3 Files shredded. 1 File failed".
    if (shredded > 0 && failed > 0) {
        message = std::to_string(shredded) + " File" + Plural(shredded) + " shredded. " +
                  std::to_string(failed) + " File" + Plural(failed) + " failed";
        result = 2;
    } else if (failed > 0) {
        message = std::to_string(failed) + " File" + Plural(failed) + " failed to shred";
        result = 1;
    } else {
        message = std::to_string(shredded) + " File" + Plural(shredded) + " shredded";
    }
    m_view.m_s.shell->ShowSummary(OpShred, result, message, extra, report);
}

void LibraryEditCommands::AddDroppedFiles(std::vector<CString> paths) {
    if (m_view.IsBusy()) return;
    if (m_view.IsSpecialFolderKey(m_view.m_currentKey)) return m_view.Message(kCantAddHere);
    if (m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey)) return m_view.Message(kCantAddToCloud);
    {
        BusyScope busy(m_view);
        const CString key = m_view.m_currentKey;
        // unique drops only equal neighbours, so the sort must come first: b, a, b becomes a, b, b
        // and then a, b.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        // The set holds views into the model's strings, so it can be relied on only while the
        // library is unchanged. That is why fresh is filled completely before the first file is
        // added.
        std::unordered_set<std::string_view> inLibrary;
        for (const auto& e : m_view.m_model.Files()) inLibrary.insert(e.path);
        std::vector<CString> fresh;
        for (const CString& path : paths)
            if (!inLibrary.count(path)) fresh.push_back(path);
        // AddFileUnder looks each path up again, which matters when a folder and a file inside it
        // are dropped together: the folder sorts first and its scan may already have added the
        // file.
        for (const CString& path : fresh) AddFileUnder(path, key, true);
    }
    m_view.UpdateFolderCounts(m_view.m_currentKey, true);
    m_view.UpdateItemCount(m_view.m_currentKey);
    m_view.SaveLibrary(m_view.LibraryPath());
    m_view.RefreshList();
}

void LibraryEditCommands::UpdateLibraryItem(const CString& oldPath, const CString& newPath,
                                          const CString& key) {
    m_view.m_model.UpdateLibraryItem(oldPath, newPath, key);
}

void LibraryEditCommands::ToggleFavourite(long row) {
    if (m_view.IsBusy()) return;
    const auto* e = m_view.ShownEntry(row);
    if (!e) return;
    // Copied because toggling may move or drop the entry that e points to.
    const CString path = e->path;
    const CString key = e->folderKey;
    const bool now = m_view.m_model.toggleFavourite(key, path);
    m_view.m_modified = true;
    // The row leaves the view only when a favourite was taken away while the Favourites folder is
    // open without a filter; then count, selection and background follow.
    if (!now && IsKey(m_view.m_currentKey, kFavouritesFolderKey) && !m_view.m_s.header->FilterActive()) {
        m_view.UpdateItemCount(m_view.m_currentKey);
        m_view.m_s.list->SelectOnly(-1);
        m_view.UpdateListBackground();
    }
    m_view.m_s.list->RefreshRows();
    m_view.UpdateFolderCounts(kFavouritesFolderKey, false);
    m_view.UpdateFolderCounts(m_view.m_currentKey, true);
}

bool LibraryEditCommands::BeginDrag() {
    // Pairs left from an earlier drag are dropped even when this one is refused, so a refused drag
    // leaves DraggedFiles empty.
    m_dragged.clear();
    if (m_view.IsBusy() || IsKey(m_view.m_currentKey, kFavouritesFolderKey) ||
        m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey))
        return false;
    for (long row : m_view.m_s.list->SelectedRows())
        if (const auto* e = m_view.ShownEntry(row)) m_dragged.emplace_back(e->path, e->folderKey);
    return !m_dragged.empty();
}

void LibraryEditCommands::DropOnFolder(const CString& targetKey, bool targetIsCloud,
                                     bool overNode) {
    m_view.m_s.frame->ClearDropMarks();
    // A drop beside the folders changes nothing and keeps the dragged pairs; the other ways out
    // clear them.
    if (!overNode) return;
    if (m_view.IsBusy()) {
        m_dragged.clear();
        return;
    }
    // The target is tested in order: special, then cloud, then the open folder itself, where a
    // drop moves nothing.
    if (m_view.IsSpecialFolderKey(targetKey))
        m_view.Message(kCantAddHere);
    else if (targetIsCloud)
        m_view.Message(kCantDragToCloud);
    else if (!EqualsNoCase(targetKey, m_view.m_currentKey))
        MoveDraggedFiles(targetKey);
    m_dragged.clear();
}

void LibraryEditCommands::MoveDraggedFiles(const CString& target) {
    if (m_dragged.empty()) return;
    CSADirRead::PathKeyList moves;
    std::vector<CString> sources;
    for (const auto& [path, key] : m_dragged) {
        // m_dragged holds (path, key) while the move is given (key, path), so the two change
        // places here.
        moves.emplace_back(key, path);
        // The dragged rows can come from several folders; each source is kept once, so its counts
        // are updated once after the move.
        if (std::find(sources.begin(), sources.end(), key) == sources.end())
            sources.push_back(key);
    }
    m_view.m_model.moveFilesToNewLibrary(moves, target);
    m_view.m_modified = true;
    for (const CString& source : sources) m_view.UpdateFolderCounts(source, false);
    m_view.UpdateFolderCounts(target, false);
    m_view.ShowCurrentFolder();
}

}  // namespace Tresora::UI
