#include "TresoraExplorer/ShellRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "app/operations/BesideRun.h"
#include "app/operations/ContainerStep.h"
#include "app/operations/ProjectProcessor.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/TempCopyFolder.h"
#include "app/operations/ListedRun.h"
#include "core/batch/BatchEngine.h"
#include "core/batch/SessionEnd.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/library/FolderScanner.h"
#include "core/net/SendFileTo.h"
#include "core/protect/CSharedStruct.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "core/shred/CSecureDelete.h"
#include "core/shred/ShredUtils.h"
#include "core/model/ReportData.h"
#include "core/util/FormatFileSize.h"
#include "core/util/FormatText.h"
#include "core/util/TresoraResult.h"
#include "core/zip/ZipArchive.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Prompt.h"

namespace Tresora::Explorer {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Security::CipherSettings;
using Tresora::Utils::CTresoraResult;

namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

constexpr uint64_t kLargestSelfExtractor = uint64_t{4} << 30;
constexpr const char* kSpaces = "              ";

// The names of the work items, for the batch engine: a file of a selected folder is reached
// from that folder.
std::vector<CString> NamesOf(const std::vector<WorkItem>& work) {
    std::vector<CString> names;
    for (const WorkItem& item : work) names.push_back(item.name);
    return names;
}

bool IsFolder(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The folders of an item's name with their closing '/', or empty for a selected file.
CString NameFolders(const CString& name) {
    size_t slash = name.rfind('/');
    return slash == CString::npos ? CString() : name.substr(0, slash + 1);
}

// Where a copy of item goes: the destination followed by the folders of its name.
CString CopyFolder(const CString& destination, const CString& name) {
    CString folder = destination;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += NameFolders(name);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

CString TrimSlashes(CString path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

CString WrongPasswordReason(const CString& hint) {
    return CTresoraResult::getStringResult(-5) + " hint: " + (hint.empty() ? CString("None") : hint);
}

bool Obfuscate() { return (unsigned long)RegistrySettings::Instance().Obfuscate != 0; }

CipherSettings Defaults() {
    CipherSettings settings;
    settings.LoadDefaults();
    return settings;
}

}  // namespace

ShellRun::ShellRun(int m, std::vector<CString> paths, ShellRunHost h)
    : mode(m), baseMode(m), selection(std::move(paths)), host(std::move(h)),
      shredder(std::make_unique<CSecureDelete>()) {
    shredder->progress = host.fileProgress;
}

ShellRun::~ShellRun() = default;

void ShellRun::SetStatus(const CString& prefix, const CString& path) {
    if (host.status) host.status(prefix + path);
}

void ShellRun::ShowTotal(bool show) {
    if (host.showTotal) host.showTotal(show);
}

void ShellRun::Pump() {
    if (host.pump) host.pump();
}

void ShellRun::SetMode(int newMode) {
    mode = newMode;
    if (host.modeChanged) host.modeChanged(mode);
}

bool ShellRun::Ask(const CString& text, int icon) {
    return Tresora::Platform::ShowPrompt(text, kMenuTitle, static_cast<PromptIcon>(icon),
                                         PromptButtons::YesNo) == PromptAnswer::Yes;
}

void ShellRun::Message(const CString& text, int icon) {
    Tresora::Platform::ShowPrompt(text, kMenuTitle, static_cast<PromptIcon>(icon),
                                  PromptButtons::Ok);
}

ShellRun::End ShellRun::Start() {
    // A signal asking the program to end stops the run at a safe point; the window ends once
    // the run has recorded what it did.
    Tresora::Batch::RunInFlight running;
    cancelRequested = false;
    ExpandSelection();
    switch (mode) {
    case ShellEncrypt:
    case ShellEncryptedCopyTo: RunEncrypt(); break;
    case ShellDecrypt:
    case ShellDecryptedCopyTo: RunDecrypt(); break;
    case ShellSelfExtractor:
    case ShellEmail:
    case ShellZip:
        if (Exists(destination) &&
            !Ask(FormatText("%s already exists. Would you like to overwrite?", destination.c_str()),
                 int(PromptIcon::Question)))
            return End::Close;
        if (mode == ShellZip) return RunZip() ? End::Summary : End::Close;
        return RunSelfExtractor(mode == ShellEmail) ? End::Summary : End::Close;
    case ShellChangePassword: RunChangePassword(); break;
    case ShellShred: {
        CString question =
            work.size() == 1
                ? CString("You are about to permanently destroy 1 item.\n\nThis opperation cannot "
                          "be undone, are you sure you would like to continue?")
                : FormatText("You are about to permanently destroy %d items.\n\nThis opperation "
                             "cannot be undone, are you sure you would like to continue?",
                             int(work.size()));
        if (!Ask(question, int(PromptIcon::Warning))) return End::Close;
        RunShred();
        break;
    }
    default: return End::Close;
    }
    return End::Summary;
}

void ShellRun::ExpandSelection() {
    work.clear();
    done.clear();
    for (const CString& selected : selection) {
        const CString path = TrimSlashes(selected);
        if (!IsFolder(path)) {
            work.push_back({path, FileNameOf(path)});
            continue;
        }
        FolderScanner scan;
        scan.BasicSearch();
        scan.GetDirs(path.c_str(), true);
        scan.ClearFiles();
        scan.GetFiles("*.*", true, false);
        scan.buildWorkDirectorys(path);
        for (const auto& file : scan.BasicFiles()) work.push_back({file.path, file.name});
        // Links and special files are items of their own, never followed: a shred removes
        // the link, the other runs report what they cannot do with it.
        const size_t parent = path.rfind('/') + 1;
        for (const auto& skipped : scan.Skipped())
            if (skipped.reason != FolderScanner::CSkippedEntry::Unreadable && skipped.path.size() > parent)
                work.push_back({skipped.path, skipped.path.substr(parent)});
        for (const auto& dir : scan.Dirs()) work.push_back({dir.path, dir.path, true});
    }
}

uint64_t ShellRun::GetSelectionSize() const {
    uint64_t total = 0;
    for (const WorkItem& item : work) {
        struct stat st;
        if (::lstat(item.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
    }
    return total;
}

void ShellRun::ReportUndone(bool copy, const Tresora::UI::ListedResults& results,
                            const Tresora::UI::ListedResults& undone) {
    // The work list becomes what the run had done, and done what was put back of it; the
    // report holds what putting it back did (for copies, only what could not be removed).
    if (mode != ShellCancelling) SetMode(ShellCancelling);
    work = std::move(done);
    done.clear();
    ResetReport();
    for (size_t k = 0; k < undone.size(); ++k) {
        if (!undone[k] || !results[k]) continue;
        const Tresora::Batch::ItemResult& u = *undone[k];
        const CString& was = results[k]->output;
        if (!IsDone(u.outcome)) {
            AddReportRow(was, copy ? CString(CTresoraResult::getStringResult(-23)) : Tresora::UI::FailureText(u),
                         "error", true);
        } else if (!copy) {
            AddReportRow(was, "", "Ok", false);
            done.push_back({u.output, FileNameOf(u.output)});
        }
    }
}

std::function<void(size_t)> ShellRun::FollowWork(size_t total) {
    return [this, total](size_t k) {
        SetStatus("", work[k].path);
        Pump();
        if (host.total) host.total(int(k), int(total));
    };
}

void ShellRun::PreparePlan(Tresora::Batch::BatchPlan& plan) const {
    plan.password = password.Clone();
    plan.hint = hint;
    plan.obfuscateNames = Obfuscate();
    plan.progress = host.fileProgress;
    plan.stageHook = stageHook;
}

std::vector<CString> ShellRun::EngineList(Tresora::Batch::BatchPlan& plan, bool copies) const {
    std::vector<CString> list;
    auto nameOf = std::make_shared<std::map<CString, CString>>();
    for (const WorkItem& item : work) {
        list.push_back(item.folder ? CString() : item.path);
        nameOf->emplace(item.path, item.name);
    }
    if (copies)
        plan.copyFolder = [nameOf, to = destination](size_t, const CString& path) {
            return CopyFolder(to, nameOf->at(path));
        };
    return list;
}

Tresora::Batch::BatchSummary ShellRun::RunAside(const EngineRun& run, const std::function<void(size_t)>& taken) {
    const std::function<void(size_t)> follow = FollowWork(work.size());
    // The window is told at its own pace: the engine's threads only leave word of the work item
    // taken last.
    std::mutex mutex;
    std::optional<size_t> latest;
    auto takeLatest = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(latest, std::nullopt);
    };
    // A cancelled run that puts back what it did: the window says so and offers no Cancel
    // until it is over.
    bool undoShown = false;
    undoing = false;
    auto noticeUndo = [&] {
        if (!undoing.load() || undoShown) return;
        undoShown = true;
        SetMode(ShellCancelling);
        if (host.cancelShown) host.cancelShown(false);
    };
    auto tick = [&] {
        noticeUndo();
        if (const std::optional<size_t> k = takeLatest()) follow(*k);
        else Pump();
    };
    Tresora::Batch::BatchSummary summary;
    Tresora::UI::QuietWait quiet;
    Tresora::UI::RunBeside(
        host.wait ? *host.wait : quiet,
        [&] {
            summary = run([&](size_t k) {
                if (taken) taken(k);
                std::lock_guard<std::mutex> lock(mutex);
                latest = k;
            });
        },
        host.pump ? std::function<void()>(tick) : std::function<void()>());
    noticeUndo();
    if (const std::optional<size_t> k = takeLatest()) follow(*k);
    if (undoShown && host.cancelShown) host.cancelShown(true);
    if (cancelRequested) summary.stopped = true;
    return summary;
}

void ShellRun::EncryptBatch() {
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    const bool copy = mode == ShellEncryptedCopyTo;
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan);
    plan.operation = copy ? Tresora::Batch::Operation::EncryptCopy : Tresora::Batch::Operation::Encrypt;
    // What is not done yet is as it was; what is done goes back (copies are removed).
    plan.undoOnStop = true;
    const std::vector<CString> list = EngineList(plan, copy);
    if (host.total) host.total(0, int(work.size()));
    ShowTotal(true);
    Tresora::UI::ListedResults results, undone;
    const Tresora::Batch::BatchSummary summary = RunAside([&](const std::function<void(size_t)>& started) {
        return Tresora::UI::RunListed(plan, list, Tresora::Batch::StopRequest(cancelRequested), started, results,
                                      NamesOf(work), &undone, [this] { undoing = true; });
    });
    int doneCount = 0, failedCount = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        if (!results[k]) continue;
        const WorkItem& item = work[k];
        const Tresora::Batch::ItemResult& r = *results[k];
        if (r.outcome == Tresora::Batch::Outcome::Cancelled) continue;
        const Tresora::UI::ItemRow row = Tresora::UI::RowOf(r);
        if (row.done) {
            ++doneCount;
            done.push_back({r.output, item.name});
            AddReportRow(item.path, "", "Ok", false);
        } else {
            ++failedCount;
            AddReportRow(item.path, row.reason, "error", true);
        }
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
    ShowTotal(false);
    if (summary.stopped) ReportUndone(copy, results, undone);
    if (doneCount > 0 && mode != ShellCancelling) StorePasswordCache(password.Str(), hint);
    ShowSummary(start, doneCount, failedCount, 0);
}

void ShellRun::RunEncrypt() { EncryptBatch(); }

void ShellRun::DecryptBatch() {
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan);
    const bool copy = mode == ShellDecryptedCopyTo;
    plan.operation = copy ? Tresora::Batch::Operation::DecryptCopy : Tresora::Batch::Operation::Decrypt;
    plan.obfuscateNames = true;  // a made-up name is read back whatever the setting
    // What is not done yet is as it was; what is done is encrypted again with its own hint and
    // cipher, and decrypted copies, being plaintext, are shredded, never left behind.
    plan.undoOnStop = true;
    const std::vector<CString> list = EngineList(plan, copy);
    if (host.total) host.total(0, int(work.size()));
    ShowTotal(true);
    Tresora::UI::ListedResults results, undone;
    const Tresora::Batch::BatchSummary summary = RunAside([&](const std::function<void(size_t)>& started) {
        return Tresora::UI::RunListed(plan, list, Tresora::Batch::StopRequest(cancelRequested), started, results,
                                      NamesOf(work), &undone, [this] { undoing = true; });
    });
    int doneCount = 0, failedCount = 0, warnings = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        if (!results[k] || results[k]->outcome == Tresora::Batch::Outcome::Cancelled) continue;
        const WorkItem& item = work[k];
        const Tresora::Batch::ItemResult& r = *results[k];
        hint = r.hint;
        const Tresora::UI::ItemRow row = Tresora::UI::RowOf(r);
        if (row.done) {
            ++doneCount;
            if (!row.warning.empty()) {
                ++warnings;
                AddReportRow(item.path, row.warning, "warning", true);
            } else {
                AddReportRow(item.path, "", "Ok", false);
            }
            done.push_back({r.output, item.name});
        } else {
            ++failedCount;
            AddReportRow(item.path, r.code == -5 ? WrongPasswordReason(r.hint) : row.reason, "error", true);
        }
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
    ShowTotal(false);
    if (summary.stopped) ReportUndone(copy, results, undone);
    if (doneCount > 0 && mode != ShellCancelling) StorePasswordCache(password.Str(), hint);
    ShowSummary(start, doneCount, failedCount, warnings);
}

void ShellRun::RunDecrypt() { DecryptBatch(); }

bool ShellRun::RunSelfExtractor(bool attachment) {
    const uint64_t size = GetSelectionSize();
    if (size > kLargestSelfExtractor) {
        Message(FormatText("Due to limitations of your operating systems file system, Self-extracting files "
                           "cannot be larger than 4 gigabytes (current size: %s).\n\nHint: You can work "
                           "around this issue by splitting your data into several Self-extracting files.",
                           FormatFileSize(size).c_str()),
                int(PromptIcon::Warning));
        return false;
    }
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    int doneCount = 0, failedCount = 0;
    bool created = false;
    {
        // The encrypted copies live in a private folder beside the output, removed with it.
        Tresora::UI::TempCopyFolder copies(FolderOf(destination));
        CSelfExtractor writer;
        PackCopies(copies, doneCount, failedCount, [&](const WorkItem& item, const CString& copy) {
            return writer.AddFile(copy, Tresora::UI::SfxEntryName(item.name)) ? CString()
                                                                              : CTresoraResult::getStringResult(-11);
        });
        if (mode != ShellCancelling) {
            if (host.cancelShown) host.cancelShown(false);
            bool create = doneCount > 0;
            if (create && failedCount > 0) create = AskCreateAnyway(Questions(), failedCount, attachment, false);
            if (create) {
                SetStatus("Creating self extracting file...", "");
                Pump();
                const SfxResult r = writer.Create(SfxStubResourceId, destination, hint);
                created = r == SfxOk;
                if (!created) {
                    // Nothing was added after all: every row says so.
                    const std::vector<WorkItem> added = std::move(done);
                    done.clear();
                    for (const WorkItem& item : added) {
                        doneRows.erase(doneRows.begin());
                        --doneRowCount;
                        AddReportRow(item.path, "The self-extracting file could not be written.", "error", true);
                    }
                    failedCount += doneCount;
                    doneCount = 0;
                }
            }
            if (attachment && created) SendAttachment();
        }
    }
    if (host.cancelShown) host.cancelShown(true);
    ShowTotal(false);
    if (attachment) {
        // Without an attachment the user is told why instead of the window just closing.
        if (created) return false;
        if (mode == ShellCancelling) cancelRequested = true;
        ShowSummary(start, doneCount, failedCount, 0);
        return true;
    }
    if (mode == ShellCancelling) cancelRequested = true;
    if (created && doneCount > 0) StorePasswordCache(password.Str(), hint);
    ShowSummary(start, doneCount, failedCount, 0);
    return true;
}

void ShellRun::SendAttachment() {
    SetStatus("Creating Zip file\u2026", "");
    const CString zipPath = destination + ".zip";
    const int rc = Tresora::UI::ZipAttachment(destination, zipPath, host.fileProgress);
    if (rc == -1) Message(Tresora::UI::kCannotCreateAttachment, int(PromptIcon::Error));
    else if (rc) Message(CString(Tresora::UI::kCannotCreateZip) + std::strerror(rc), int(PromptIcon::Error));
    ShowTotal(false);
    if (rc) return;
    Tresora::UI::OfferMail(Questions(), zipPath, [this](const CString& path) {
        SetStatus("Sending Email...", "");
        return host.sendMail ? host.sendMail(path) : Tresora::Utils::SendFileTo().SendMail(nullptr, path, {});
    });
}

Tresora::UI::StepQuestions ShellRun::Questions() {
    return {[this](const CString& text, PromptIcon icon) { return Ask(text, int(icon)); },
            [this](const CString& text, PromptIcon icon) { Message(text, int(icon)); }};
}

void ShellRun::PackCopies(Tresora::UI::TempCopyFolder& copies, int& doneCount, int& failedCount,
                          const std::function<CString(const WorkItem&, const CString&)>& add) {
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan);
    std::vector<CString> paths;
    for (const WorkItem& item : work) paths.push_back(item.path);
    if (host.total) host.total(0, int(work.size()));
    ShowTotal(true);
    Tresora::UI::ListedResults results;
    Tresora::UI::PackedRows rows;
    const Tresora::Batch::BatchSummary summary = RunAside([&](const std::function<void(size_t)>& started) {
        return Tresora::UI::PackCopies(
            copies, plan, paths, Tresora::Batch::StopRequest(cancelRequested), started,
            [&](size_t k, const CString& copy) { return add(work[k], copy); }, results, rows, NamesOf(work));
    });
    if (summary.stopped) SetMode(ShellCancelling);
    for (size_t k = 0; k < work.size(); ++k) {
        if (!rows[k]) continue;
        if (rows[k]->done) {
            ++doneCount;
            done.push_back(work[k]);
            AddReportRow(work[k].path, "", "Ok", false);
        } else if (results[k]->code != -9) {  // a folder: its files are items of their own
            ++failedCount;
            AddReportRow(work[k].path, rows[k]->reason, "error", true);
        }
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
}

bool ShellRun::RunZip() {
    Tresora::Zip::HZIP zip = Tresora::Zip::CreateZip(destination, nullptr);
    if (!zip) {
        Message(Tresora::UI::kCannotCreateZip, int(PromptIcon::Error));
        return false;
    }
    Tresora::UI::TempCopyFolder copies(FolderOf(destination));
    if (!copies.Valid()) {
        Tresora::Zip::DiscardZip(std::move(zip));
        Message(Tresora::UI::kCannotCreateZip, int(PromptIcon::Error));
        return false;
    }
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    int doneCount = 0, failedCount = 0;
    PackCopies(copies, doneCount, failedCount, [&](const WorkItem& item, const CString& copy) {
        const int rc = Tresora::Zip::ZipAdd(zip, Tresora::UI::ZipEntryName(item.name, copy), copy, host.fileProgress);
        ::unlink(copy.c_str());
        return rc == 0 ? CString() : CString(std::strerror(rc));
    });
    bool written = false;
    if (mode == ShellCancelling || doneCount == 0) {
        // An older archive of that name stays as it was.
        Tresora::Zip::DiscardZip(std::move(zip));
        if (mode == ShellCancelling) cancelRequested = true;
    } else {
        if (host.cancelShown) host.cancelShown(false);
        SetStatus("Removing temp files...", "");
        Pump();
        const int rc = Tresora::Zip::CloseZip(std::move(zip));
        written = rc == 0;
        if (!written) {
            AddReportRow(destination, std::strerror(rc), "error", true);
            failedCount += doneCount;
            doneCount = 0;
            done.clear();
        }
        if (host.cancelShown) host.cancelShown(true);
    }
    ShowTotal(false);
    ShowSummary(start, doneCount, failedCount, 0);
    if (written) StorePasswordCache(password.Str(), hint);
    return true;
}

void ShellRun::RunShred() {
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    if (host.total) host.total(0, int(work.size()));
    ShowTotal(true);
    // Regular files (and whatever else is no link or folder) go to the batch engine; a link is
    // removed itself, what it points at is never touched; the folders go last, deepest first.
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan);
    plan.operation = Tresora::Batch::Operation::Shred;
    std::vector<CString> folders;
    std::vector<CString> list;
    std::vector<char> links;
    for (const WorkItem& item : work) {
        struct stat st;
        const bool isLink = ::lstat(item.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        const bool isFolder = !isLink && IsFolder(item.path);
        if (isFolder) folders.push_back(item.path);
        list.push_back(isLink || isFolder ? CString() : item.path);
        links.push_back(isLink);
    }
    Tresora::UI::ListedResults results;
    // Beside the window, which lets its events run meanwhile: a Stop is seen between two files
    // and between the pieces of a large one.
    const Tresora::Batch::BatchSummary summary = RunAside([&](const std::function<void(size_t)>& started) {
        return Tresora::UI::RunListed(plan, list, Tresora::Batch::StopRequest(cancelRequested), started, results,
                                      NamesOf(work));
    });
    if (summary.stopped) SetMode(ShellStopping);
    int doneCount = 0, failedCount = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        const WorkItem& item = work[k];
        bool gone;
        if (results[k]) {
            if (results[k]->outcome == Tresora::Batch::Outcome::Cancelled) continue;
            gone = Tresora::Batch::IsDone(results[k]->outcome);
        } else if (links[k] && !summary.stopped) {
            gone = ::unlink(item.path.c_str()) == 0;
        } else {
            continue;
        }
        if (gone) {
            ++doneCount;
            done.push_back(item);
            AddReportRow(item.path, "", "Ok", false);
        } else {
            ++failedCount;
            AddReportRow(item.path, "Failed to shred file. Make sure this file is not in use by another process",
                         "error", true);
        }
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
    if (summary.stopped) folders.clear();  // nothing was shredded: every folder stays
    std::sort(folders.begin(), folders.end());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (::rmdir(it->c_str()) == 0) continue;
        const int error = errno;
        ++failedCount;
        AddReportRow("Could not remove Directory:  " + *it, FormatText("Error Code %d", error), "error", true);
    }
    ShowTotal(false);
    ShowSummary(start, doneCount, failedCount, 0);
}

void ShellRun::RunChangePassword() {
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    // Old and new password meet in memory only: no plaintext reaches the disk, a failure keeps
    // the old file as it was, and a cancel leaves each file under one password or the other.
    Tresora::Batch::BatchPlan plan;
    PreparePlan(plan);
    plan.operation = Tresora::Batch::Operation::Rekey;
    plan.oldPassword = oldPassword.Clone();
    const std::vector<CString> list = EngineList(plan, false);
    if (host.total) host.total(0, int(work.size()));
    ShowTotal(true);
    Tresora::UI::ListedResults results;
    RunAside([&](const std::function<void(size_t)>& started) {
        return Tresora::UI::RunListed(plan, list, Tresora::Batch::StopRequest(cancelRequested), started, results);
    });
    int doneCount = 0, failedCount = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        if (!results[k]) continue;  // a folder: its files are items of their own
        const WorkItem& item = work[k];
        const Tresora::Batch::ItemResult& r = *results[k];
        if (Tresora::Batch::IsDone(r.outcome)) {
            ++doneCount;
            done.push_back({r.output, item.name});
            AddReportRow(item.path, "", "Ok", false);
        } else if (r.outcome != Tresora::Batch::Outcome::Cancelled) {
            ++failedCount;
            AddReportRow(item.path,
                         !r.reason.empty() ? r.reason
                         : r.code == -5    ? WrongPasswordReason(Tresora::Security::StoredHint(item.path))
                                           : CTresoraResult::getStringResult(r.code),
                         "error", true);
        }
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
    ShowTotal(false);
    ShowSummary(start, doneCount, failedCount, 0);
}

void ShellRun::ShowSummary(ElapsedClock::time_point start, int doneCount, int failedCount, int warningCount) {
    summary = ShellSummary();
    if (cancelRequested) {
        summary.image = ShellSummary::Image::Cancelled;
        // A cancelled run that could not undo everything says what stayed.
        if (failedRowCount > 0) summary.reportButton = "View Errors";
    } else if (failedCount > 0 || warningCount > 0) {
        summary.image = ShellSummary::Image::Failures;
        summary.reportButton = "View Errors";
    } else {
        summary.image = ShellSummary::Image::Success;
        summary.reportButton = "View Report";
    }
    summary.text = SummaryText(mode, cancelRequested, doneCount, failedCount, warningCount, destination);
    summary.timeText = "Time taken: " + FormatElapsedTime(start);
}

CString SummaryText(int mode, bool cancelled, int doneCount, int failedCount, int warningCount,
                    const CString& folder) {
    const CString count = doneCount >= 1 ? FormatText("%s%d files successfully", kSpaces, doneCount)
                                         : FormatText("%s%d files ", kSpaces, doneCount);
    const char* c = count.c_str();
    const char* f = folder.c_str();
    const bool failed = failedCount > 0;
    CString text = cancelled ? CString(kSpaces) + "Process canceled" : CString();
    switch (mode) {
    case ShellDecrypt:
        text = failed ? FormatText("%s decrypted %d files failed", c, failedCount) : FormatText("%s decrypted", c);
        break;
    case ShellDecryptedCopyTo:
        text = failed ? FormatText("%s decrypted and sent to %s, %d files failed", c, f, failedCount)
                      : FormatText("%s decrypted and sent to %s", c, f);
        break;
    case ShellEncrypt:
        text = failed ? FormatText("%s encrypted %d files failed", c, failedCount) : FormatText("%s encrypted", c);
        break;
    case ShellEncryptedCopyTo:
        text = failed ? FormatText("%s encrypted  and sent to %s, %d files failed", c, f, failedCount)
                      : FormatText("%s encrypted and sent to %s", c, f);
        break;
    case ShellSelfExtractor:
        text = failed ? FormatText("%s added to Self-extractor %d files failed", c, failedCount)
                      : FormatText("%s added to Self-extractor", c);
        break;
    case ShellZip:
        text = failed ? FormatText("%s added to Zip archive %d files failed", c, failedCount)
                      : FormatText("%s added to Zip archive", c);
        break;
    case ShellChangePassword: {
        const char* word = doneCount == 1 ? "Password" : "Passwords";
        text = failed ? FormatText("%s%d %s changed %d failed", kSpaces, doneCount, word, failedCount)
                      : FormatText("%s%d %s changed", kSpaces, doneCount, word);
        break;
    }
    case ShellShred:
        text = failed ? FormatText("%s shredded %d files failed", c, failedCount) : FormatText("%s shredded", c);
        break;
    case ShellStopping:
        text = failed ? FormatText("%s shredded %d files failed", c, failedCount)
                      : FormatText("%sProcess canceled. %d files Shredded", kSpaces, doneCount);
        break;
    default: break;
    }
    const bool withWarnings = mode == ShellEncrypt || mode == ShellDecrypt || mode == ShellEncryptedCopyTo ||
                              mode == ShellDecryptedCopyTo;
    if (withWarnings && warningCount > 0) text += FormatText(" %d warnings", warningCount);
    return text;
}

CString ShellRun::Heading(int mode) {
    switch (mode) {
    case ShellEncrypt: return "Encrypting your files...";
    case ShellDecrypt: return "Decrypting your files...";
    case ShellSelfExtractor: return "Create Self-Extractor...";
    case ShellEncryptedCopyTo: return "Encrypting and sending your files...";
    case ShellDecryptedCopyTo: return "Decrypting and sending your files...";
    case ShellCancelling: return "Cancelling process...";
    case ShellShred: return "Shredding files";
    case ShellStopping: return "Stopping process...";
    case ShellZip: return "Create Zip archive...";
    case ShellChangePassword: return "Change Passwords...";
    case ShellEmail: return "Creating encrypted email attachment...";
    default: return {};
    }
}

void ShellRun::ReadPasswordCache(CString& password, CString& hint) {
    if ((unsigned long)RegistrySettings::Instance().CachePassword == 0) return;
    CString p, h;
    if (!CSharedStruct().Read(p, h)) return;
    password = std::move(p);
    hint = std::move(h);
}

void ShellRun::StorePasswordCache(const CString& password, const CString& hint) {
    if ((unsigned long)RegistrySettings::Instance().CachePassword == 0) return;
    CSharedStruct().Write(password, hint);
}

}  // namespace Tresora::Explorer
