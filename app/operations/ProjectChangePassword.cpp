#include "app/operations/ProjectChangePassword.h"

#include <algorithm>
#include <atomic>

#include "app/operations/ListedRun.h"
#include "core/batch/BatchPlan.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/settings/RegistrySettings.h"
#include "core/util/TresoraResult.h"
#include "platform/CString.h"

namespace Tresora::UI {

using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Utils::CTresoraResult;

namespace {

const char kInvalidMaster[] =
    "Invalid master password. Please enter the correct Tresora 2 Professional password and try again.";
const char kChangeFailed[] =
    "An error occurred whilst changing your password. Your password has not been changed.";

// The hint a file carries; empty when it has none or cannot be read.
CString FileHint(const CString& path) {
    CString hint = Tresora::Security::ReadPasswordHint(path);
    return hint == "No hint available" || hint == "Cant read hint!" ? CString() : hint;
}

}  // namespace

void ProjectChangePassword::Run() {
    if (!host.GetChangePasswordDetails(mode, password, hint, oldPassword)) return;
    host.RunWork([this] { ProcessFiles(); });
}

void ProjectChangePassword::ProcessFiles() {
    switch (mode) {
        case 0: ChangeSelectedFiles(); break;
        case 1:
            if (ChangeMasterPassword())
                host.Ask("Your Tresora 2 Professional master password has been changed.", PromptIcon::Information,
                         PromptButtons::Ok);
            break;
        case 2:
            if (ChangeMasterPassword()) ChangeAllLibraryFiles();
            break;
        default: break;
    }
}

void ProjectChangePassword::ShowReport(int&, int&, int&, int) {}

bool ProjectChangePassword::ChangeMasterPassword() {
    if (!(oldPassword == host.MasterPassword())) {
        host.Ask(kInvalidMaster, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    // The notes under the new password are made first, beside the store that keeps the old
    // one; the account file then takes the new password, and only then do the notes follow. A
    // crash at any step leaves a store that the next logon opens, with either password.
    if (!host.ChangeNotesPassword(oldPassword.Str(), password.Str())) {
        host.Ask(kChangeFailed, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    const bool changed = host.ChangeMasterPassword(password.Str(), hint);
    host.FinishNotesPasswordChange(changed);
    if (!changed) {
        host.Ask(kChangeFailed, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    return true;
}

namespace {

// One file of a re-keying loop: where it is, the name its row and label show, the library
// folders whose entry follows it.
struct RekeyTarget {
    CString path;
    CString name;
    std::vector<CString> folderKeys;
};

// Both file modes: the batch engine re-keys the files one by one, reading Cancel before
// each. withHint: a wrong password's row names the file's hint.
void RekeyTargets(ProjectChangePassword& op, OperationHost& host, const std::vector<RekeyTarget>& targets,
                  bool withHint, ElapsedClock::time_point& start) {
    const int n = static_cast<int>(targets.size());
    start = ElapsedClock::now();
    op.report.Reset();
    host.SetOverall(0, n);
    host.ShowProgress(true, true);
    Tresora::Batch::BatchPlan plan;
    plan.operation = Tresora::Batch::Operation::Rekey;
    plan.oldPassword = op.oldPassword.Clone();
    PreparePlan(plan, op.password, op.hint, host.FileProgress(), op.stageHook);
    // Each file is named as an encryption under the current settings names it.
    plan.rekeyRenames = true;
    plan.hideExtensions = (unsigned long)RegistrySettings::Instance().HideExtensions != 0;
    plan.rekeyChunkSize = op.chunkSize;
    std::vector<CString> list;
    for (const RekeyTarget& t : targets) list.push_back(t.path);
    std::atomic<bool> stop{false};
    ListedResults results;
    const Tresora::Batch::BatchSummary summary = RunListed(
        plan, list, op.StopOf(stop),
        [&](size_t k) {
            if (!stop.load() && host.CancelRequested()) stop = true;
            host.SetLabel("Encrypting: " + targets[k].name);
            host.SetOverall(static_cast<int>(k), n);
        },
        results);
    int done = 0, failed = 0;
    for (size_t k = 0; k < targets.size(); ++k) {
        if (!results[k] || results[k]->outcome == Tresora::Batch::Outcome::Cancelled) continue;
        const Tresora::Batch::ItemResult& r = *results[k];
        const RekeyTarget& t = targets[k];
        if (Tresora::Batch::IsDone(r.outcome)) {
            ++done;
            if (r.output != t.path)
                for (const CString& key : t.folderKeys) host.UpdateLibraryItem(t.path, r.output, key);
            continue;
        }
        ++failed;
        CString reason = r.reason.empty() ? CTresoraResult::getStringResult(r.code) : r.reason;
        const CString fileHint = withHint && r.code == -5 ? FileHint(t.path) : CString();
        if (!fileHint.empty()) reason += " Password hint: " + fileHint;
        op.report.AddRow(t.name, reason, "error", true);
    }
    host.SetOverall(n, n);
    host.ShowProgress(false, false);
    if (summary.stopped) {
        // The files re-keyed so far keep the new password; the others are as they were.
        op.report.AddRow("Password change was cancelled", "-", "Information", true);
        op.ShowResult(done + failed, failed, true);
        return;
    }
    op.ShowResult(n, failed);
}

}  // namespace

void ProjectChangePassword::ChangeSelectedFiles() {
    std::vector<RekeyTarget> targets;
    for (size_t i : CollectItems()) {
        const OperationItem& item = Snapshot()[i];
        targets.push_back({item.path, item.fileName, {item.folderKey}});
    }
    RekeyTargets(*this, host, targets, true, start);
}

std::vector<ProjectChangePassword::Entry> ProjectChangePassword::CollectEncryptedEntries() {
    std::vector<Entry> out;
    for (const LibraryEntry& e : host.EncryptedLibraryEntries()) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Entry& x) { return x.entry.path == e.path; });
        if (same == out.end()) out.push_back({e, {e.folderKey}});
        else same->folderKeys.push_back(e.folderKey);
    }
    return out;
}

void ProjectChangePassword::ChangeAllLibraryFiles() {
    std::vector<RekeyTarget> targets;
    for (const Entry& e : CollectEncryptedEntries()) targets.push_back({e.entry.path, e.entry.name, e.folderKeys});
    RekeyTargets(*this, host, targets, false, start);
}

void ProjectChangePassword::ShowResult(int total, int failed, bool cancelled) {
    report.extraText = ElapsedText();
    if (cancelled) {
        host.ShowSummary(ReportSummary(report.BuildHtml(5), 2, "Process cancelled.", report.extraText, 5), CString());
        return;
    }
    CString message;
    if (mode == 2) {
        if (failed < 1) {
            host.Ask("Your master password and all encrypted files have been updated with your new password.",
                     PromptIcon::Information, PromptButtons::Ok);
            return;
        }
        message = FormatText("Your master password was changed, %d files were changed, %d files failed",
                             total - failed, failed);
    } else {
        if (failed < 1) {
            host.Ask("The selected files have been updated with your new password", PromptIcon::Information,
                     PromptButtons::Ok);
            return;
        }
        message = FormatText("%d files were changed, %d files failed", total - failed, failed);
    }
    host.ShowSummary(ReportSummary(report.BuildHtml(5), 2, message, report.extraText, 5), CString());
}

}  // namespace Tresora::UI
