/*
 * Carries a list of files through a batch run: snapshot, plan, run, count, report. Snapshot fixes
 * the list at its first use, CollectItems gives positions in it, and results come back by place in
 * that order, so results[k] belongs to Snapshot()[order[k]]. A Cancel reaches the engine through a
 * stop flag local to RunBatch or StageCopies, joined with the window's own flag. After a rollback,
 * ReportUndone replaces the rows of the run. AskPassword has to come first, since the plans take
 * the password from the member it fills.
 */
#include "app/operations/ProjectProcessor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <unordered_map>
#include <functional>

#include "app/operations/ListedRun.h"
#include "core/settings/RegistrySettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/util/FormatText.h"
#include "core/util/TresoraResult.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Utils::CTresoraResult;

// Only 1 takes the singular; 0 gives "Files".
const char* FileWord(int count) { return count == 1 ? "File" : "Files"; }

namespace {
using Platform::FolderOf;

// The folder a copy of item goes to: the destination joined with the folders of its
// library name.
CString CopyFolder(const CString& destination, const CString& libraryName) {
    // "/out" and the name "docs\a.txt" join to "/out/docs\a.txt"; with the backslash turned, the
    // copy's folder is docs under /out.
    CString joined = destination;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += libraryName;
    for (char& c : joined)
        if (c == '\\') c = '/';
    // A name with no folder at all gets no copy folder (the run refuses it), not the current one.
    return joined.find('/') == CString::npos ? CString() : FolderOf(joined);
}

bool IsFolder(const CString& path) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is no folder here. A path that cannot be
    // read gives false too and goes on to the engine as a file.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using Tresora::Batch::ItemResult;
using Tresora::Batch::Outcome;

}  // namespace

std::function<void(size_t)> ProjectProcessor::FollowItems(const std::vector<size_t>& order, const char* verb,
                                                         std::atomic<bool>& stop,
                                                         const std::function<void(size_t)>& started) {
    // Shared, so that copies of the returned function go on counting together. The function refers
    // to order and stop, which must both outlive the run.
    auto taken = std::make_shared<int>(0);
    return [this, &order, verb, &stop, started, taken](size_t k) {
        // The first file is taken without asking about Cancel; from the second on, a confirmed
        // Cancel sets stop, which is not cleared again.
        if (*taken > 0 && !stop.load() && host.CancelRequested()) stop = true;
        host.SetLabel(verb + Snapshot()[order[k]].fileName);
        // The bar counts the files taken so far and not k, so it moves forward in whatever order
        // the engine takes them.
        host.SetOverall((*taken)++, int(order.size()));
        if (started) started(k);
    };
}

Tresora::Batch::StopRequest ProjectProcessor::StopOf(const std::atomic<bool>& stop) {
    // The window's flag, read as often as the engine asks (between files and between the
    // pieces of a large one), beside the check made as each file is taken.
    const std::atomic<bool>* window = host.CancelFlag();
    // stop is held by reference and must live as long as the request. The window's flag may be
    // null, and then stop alone decides.
    return Tresora::Batch::StopRequest(
        std::function<bool()>([&stop, window] { return stop.load() || (window && window->load()); }));
}

void ProjectProcessor::ListOf(const std::vector<size_t>& order, std::vector<CString>& paths,
                              std::vector<CString>& names) {
    // Both lists grow by one entry for each position, so index k means the same file in paths,
    // names and the results.
    for (size_t k : order) {
        paths.push_back(Snapshot()[k].path);
        names.push_back(Snapshot()[k].name);
    }
}

Tresora::Batch::BatchSummary ProjectProcessor::RunBatch(Tresora::Batch::BatchPlan& plan,
                                                        const std::vector<size_t>& order, const char* verb,
                                                        ListedResults& results, ListedResults* undone) {
    std::vector<CString> list, names;
    ListOf(order, list, names);
    // This flag lives on the stack: the stop request and the follower both refer to it, which
    // holds because RunListed returns before it goes away.
    std::atomic<bool> stop{false};
    const Tresora::Batch::BatchSummary summary =
        RunListed(plan, list, StopOf(stop), FollowItems(order, verb, stop, {}), results, names, undone);
    // The follower reports the number of files taken before the current one, at most 2 of 3, so
    // the full bar has to be set here, also after a stop.
    host.SetOverall(int(order.size()), int(order.size()));
    return summary;
}

Tresora::Batch::BatchSummary ProjectProcessor::StageCopies(TempCopyFolder& copies, const std::vector<size_t>& order,
                                                           ListedResults& results, PackedRows& rows,
                                                           const std::function<CString(size_t, const CString&)>& add) {
    std::vector<CString> list, names;
    ListOf(order, list, names);
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan, password, CString(), host.FileProgress(), stageHook);  // copies carry no hint
    // As in RunBatch, one flag links the follower, which sets it, with the stop request, which the
    // packing reads.
    std::atomic<bool> stop{false};
    const Tresora::Batch::BatchSummary summary = PackCopies(
        copies, plan, list, StopOf(stop), FollowItems(order, "Encrypting: ", stop, {}), add, results, rows, names);
    host.SetOverall(int(order.size()), int(order.size()));
    return summary;
}

void ProjectProcessor::EachRow(const std::vector<size_t>& order, const PackedRows& rows,
                               const std::function<void(const ItemRow&, const OperationItem&)>& each) {
    // A place without a row is skipped, so each sees only files that have one, in list order.
    for (size_t k = 0; k < order.size(); ++k)
        if (rows[k]) each(*rows[k], Snapshot()[order[k]]);
}

// The first function is true only for Yes, so any other answer counts as a refusal; the second
// shows a message and drops the answer. Both capture this and must not outlive the operation.
StepQuestions ProjectProcessor::Questions() {
    return {[this](const CString& text, PromptIcon icon) {
                return host.Ask(text, icon, PromptButtons::YesNo) == PromptAnswer::Yes;
            },
            [this](const CString& text, PromptIcon icon) { host.Ask(text, icon, PromptButtons::Ok); }};
}

void ProjectProcessor::EachResult(
    const std::vector<size_t>& order, const ListedResults& results,
    const std::function<void(size_t, const ItemResult&, const OperationItem&)>& each) {
    // Files without a result and cancelled ones are left out, so they count as neither done nor
    // failed, and the callers find them as the remaining ones.
    for (size_t k = 0; k < order.size(); ++k)
        if (results[k] && results[k]->outcome != Outcome::Cancelled) each(k, *results[k], Snapshot()[order[k]]);
}

// order must be the list the batch ran on, since both result lists are indexed by its places. For
// work in place, results holds the path the run gave the file and undone the path after the
// rollback; the library entry moves from the first to the second.
void ProjectProcessor::ReportUndone(const std::vector<size_t>& order, const ListedResults& results,
                                    const ListedResults& undone) {
    // The report of a cancelled run holds what putting its files back did.
    report.Reset();
    for (size_t k = 0; k < order.size(); ++k) {
        // The rollback did not handle this file, so it gets no row.
        if (!undone[k]) continue;
        const ItemResult& u = *undone[k];
        const OperationItem& item = Snapshot()[order[k]];
        if (!IsDone(u.outcome)) {
            report.AddRow(item.fileName, FailureText(u), "error", true);
            continue;
        }
        report.AddRow(item.fileName, "-", "OK", false);
        // Back in place: the library's entry follows the file back to the name it has now.
        if (!sendTo && !u.output.empty() && results[k]) host.UpdateLibraryItem(results[k]->output, u.output, item.folderKey);
    }
}

int ProjectProcessor::EncryptItems() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    Tresora::Batch::BatchPlan plan;
    plan.operation = sendTo ? Tresora::Batch::Operation::EncryptCopy : Tresora::Batch::Operation::Encrypt;
    PreparePlan(plan, password, hint, host.FileProgress(), stageHook);
    // A cancelled run is rolled back: what it encrypted is decrypted again, its copies go.
    plan.undoOnStop = true;
    if (sendTo) PlanCopyFolders(plan, order);
    ListedResults results, undone;
    const Tresora::Batch::BatchSummary summary = RunBatch(plan, order, "Encrypting: ", results, &undone);
    int done = 0, failed = 0, remaining = 0;
    EachResult(order, results, [&](size_t, const ItemResult& r, const OperationItem& item) {
        // An encrypted file whose original stays is not done, and never rolled back.
        const ItemRow row = RowOf(r);
        if (row.done) {
            ++done;
            // Only code 0 moves the library entry, and only for work in place: with sendTo the
            // entry goes on naming the original.
            if (r.code == 0 && !sendTo) host.UpdateLibraryItem(item.path, r.output, item.folderKey);
            report.AddRow(item.fileName, "-", "OK", false);
        } else {
            ++failed;
            report.AddRow(item.fileName, row.reason, "error", true);
        }
    });
    if (summary.stopped) {
        report.AddRow("Encryption was cancelled", "-", "Information", true);
        // With 10 files, 4 done and 1 failed, 5 remain; any nonzero number makes ShowReport call
        // the run cancelled.
        remaining = static_cast<int>(n) - failed - done;
        // When the rollback had nothing to handle, the rows collected above stay as the report.
        if (summary.undone + summary.undoFailed > 0) ReportUndone(order, results, undone);
    }
    EndLoop();
    report.extraText = ElapsedText();
    ShowReport(done, failed, remaining, 0);
    return done;
}

void ProjectProcessor::PlanCopyFolders(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& items) {
    // The plan's function runs after this method has returned, so it shares ownership of the map
    // and carries its own copy of destination, which must be set by now.
    auto nameOf = std::make_shared<std::unordered_map<CString, CString>>();
    for (size_t k : items) nameOf->emplace(Snapshot()[k].path, Snapshot()[k].name);
    // The folder is looked up by path and not by index. at() throws for an unknown path, so the
    // plan may only run on the items given here.
    plan.copyFolder = [nameOf, to = destination](size_t, const CString& path) {
        return CopyFolder(to, nameOf->at(path));
    };
}

int ProjectProcessor::DecryptItems() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    // A folder of the list is counted done without work (no copy is made of it: it fails);
    // the files go to the engine.
    std::vector<size_t> placeOf(n, SIZE_MAX);
    const std::vector<size_t> files = FilesOf(order, placeOf);
    Tresora::Batch::BatchPlan plan;
    plan.operation = sendTo ? Tresora::Batch::Operation::DecryptCopy : Tresora::Batch::Operation::Decrypt;
    PreparePlan(plan, password, CString(), host.FileProgress(), stageHook);
    plan.obfuscateNames = true;
    // One file after another, in list order: a name taken meanwhile is met in that order.
    plan.oneThread = true;
    // A cancelled run is rolled back: what it decrypted is encrypted again with the hint and
    // cipher it had, its copies (plaintext) shredded.
    plan.undoOnStop = true;
    if (sendTo) PlanCopyFolders(plan, files);
    ListedResults results, undone;
    const Tresora::Batch::BatchSummary summary = RunBatch(plan, files, "Decrypting: ", results, &undone);
    int done = 0, failed = 0, remaining = 0, warnings = 0;
    bool wrongPassword = false;
    // Goes through the whole list and not just files, so that folders keep their place among the
    // rows; placeOf leads from a list place to the engine's result.
    for (size_t k = 0; k < n; ++k) {
        const OperationItem& item = Snapshot()[order[k]];
        const size_t f = placeOf[k];
        if (f == SIZE_MAX) {
            // In a stopped run a folder is counted as neither done nor failed, so it ends up in
            // remaining.
            if (summary.stopped) continue;
            if (sendTo) {
                ++failed;
                AddFailedRow(item.fileName, -9);
                continue;
            }
            ++done;
            report.AddRow(item.fileName, "-", "OK", false);
            continue;
        }
        if (!results[f] || results[f]->outcome == Outcome::Cancelled) continue;
        const ItemResult& r = *results[f];
        const ItemRow row = RowOf(r);
        hint = r.hint;
        if (row.done) {
            ++done;
            report.AddRow(item.fileName, "-", "OK", false);
            if (!row.warning.empty()) {
                report.AddWarningRow(item.fileName, row.warning, "Warning");
                ++warnings;
            }
            // A copy elsewhere leaves the library's entry as it is.
            if (!sendTo && (r.code == 0 || r.code == -14)) host.UpdateLibraryItem(item.path, r.output, item.folderKey);
        } else if (r.code == -5) {
            // Only noted here: one wrong password among many files is enough, and the setting is
            // changed once after the loop.
            wrongPassword = true;
            ++failed;
            CString reason = CTresoraResult::getStringResult(-5);
            if (!r.hint.empty()) reason += " Password hint: " + r.hint;
            report.AddRow(item.fileName, reason, "error", true);
        } else {
            ++failed;
            report.AddRow(item.fileName, row.reason, "error", true);
        }
    }
    if (summary.stopped) {
        remaining = static_cast<int>(n) - failed - done;
        report.AddRow("Decryption was cancelled", "-", "Information", true);
        // files and not order: the results are indexed by the engine's list, which has no folders
        // in it.
        if (summary.undone + summary.undoFailed > 0) ReportUndone(files, results, undone);
    }
    // With single sign-on off, the next AskPassword shows the password dialog instead of taking
    // the master password unasked.
    if (wrongPassword) host.SetSingleSignOn(false);
    report.extraText = ElapsedText();
    EndLoop();
    ShowReport(done, failed, remaining, warnings);
    return done;
}

// For a list of a file, a folder and a file, placeOf becomes 0, SIZE_MAX, 1 and files holds
// positions 0 and 2. placeOf must come in with a SIZE_MAX for each entry of order, since folders
// are left untouched.
std::vector<size_t> ProjectProcessor::FilesOf(const std::vector<size_t>& order, std::vector<size_t>& placeOf) {
    std::vector<size_t> files;
    for (size_t k = 0; k < order.size(); ++k) {
        if (IsFolder(Snapshot()[order[k]].path)) continue;
        placeOf[k] = files.size();
        files.push_back(order[k]);
    }
    return files;
}

ProjectProcessor::ProjectProcessor(OperationHost& h, bool selected)
    : selectedOnly(selected), host(h), shredder(std::make_unique<CSecureDelete>()) {}

ProjectProcessor::~ProjectProcessor() = default;

const std::vector<OperationItem>& ProjectProcessor::Snapshot() {
    // A flag of its own, because an empty list is a valid snapshot and must not be asked for
    // again. Later calls return the same items, which keeps positions in them valid.
    if (!snapshotTaken) {
        snapshot = host.Items(selectedOnly);
        snapshotTaken = true;
    }
    return snapshot;
}

std::vector<size_t> ProjectProcessor::CollectItems() {
    std::vector<size_t> out;
    for (size_t i = 0; i < Snapshot().size(); ++i) out.push_back(i);
    return out;
}

bool ProjectProcessor::AskPassword(OperationDialog dialog, int mode, bool needsDestination, CString& path) {
    DialogAnswer answer;
    answer.path = path;
    if (host.SingleSignOn()) {
        password = host.MasterPassword();
        hint = host.MasterHint();
        // A master password of six or more characters is used without asking. A shorter one falls
        // through to the full dialog, which starts out with it.
        if (password.size() > 5) {
            if (!needsDestination) return true;
            // The dialog shows only its destination part here, so just the path is taken from the
            // answer.
            if (!host.ShowDialog(dialog, mode, false, answer)) return false;
            path = answer.path;
            return true;
        }
    }
    // The dialog gets a clone, so that a cancel leaves the password member as it is.
    answer.password = password.Clone();
    answer.hint = hint;
    if (!host.ShowDialog(dialog, mode, true, answer)) return false;
    path = answer.path;
    password = std::move(answer.password);
    hint = answer.hint;
    return true;
}

bool ProjectProcessor::ConfirmOverwrite(const CString& path) {
    // The qualified name reaches the free function; unqualified, the call would find this method.
    return Tresora::UI::ConfirmOverwrite(Questions(), path);
}

// Must run before ElapsedText, which measures from the start time set here, and before the first
// row, since it empties the report.
void ProjectProcessor::BeginLoop(size_t count) {
    start = ElapsedClock::now();
    report.Reset();
    host.SetOverall(0, static_cast<int>(count));
    host.ShowProgress(true, true);
    shredder->progress = host.FileProgress();
}

// The loops call this before ShowReport, so the progress is gone when the summary appears.
void ProjectProcessor::EndLoop() { host.ShowProgress(false, false); }

void ProjectProcessor::AddFailedRow(const CString& name, int code) {
    report.AddRow(name, CTresoraResult::getStringResult(code), "error", true);
}

CString ProjectProcessor::ElapsedText() const {
    return FormatText("Time taken: %s", FormatElapsedTime(start).c_str());
}

}  // namespace Tresora::UI
