#include "TresoraExplorer/ShellRun.h"
#include "TresoraExplorer/WorkList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "app/operations/BesideRun.h"
#include "app/operations/ContainerStep.h"
#include "app/operations/ListedRun.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/TempCopyFolder.h"
#include "core/batch/SessionEnd.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/net/SendFileTo.h"
#include "core/protect/CSharedStruct.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "core/util/FormatFileSize.h"
#include "core/util/FormatText.h"
#include "core/util/TresoraResult.h"
#include "core/zip/ZipArchive.h"
#include "platform/PathParts.h"
#include "platform/Prompt.h"

namespace Tresora::Explorer {

using Tresora::Platform::PromptIcon;
using Tresora::Utils::CTresoraResult;

namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

constexpr uint64_t kLargestSelfExtractor = uint64_t{4} << 30;

CString WrongPasswordReason(const CString& hint) {
    return CTresoraResult::getStringResult(-5) + " hint: " + (hint.empty() ? CString("None") : hint);
}

}  // namespace

ShellRun::ShellRun(int m, std::vector<CString> paths, ShellRunHost h)
    : mode(m), baseMode(m), selection(std::move(paths)), host(std::move(h)),
      questions(Tresora::UI::PromptQuestions(kMenuTitle)) {}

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

ShellRun::End ShellRun::Start() {
    // A signal asking the program to end stops the run at a safe point; the window ends once
    // the run has recorded what it did.
    Tresora::Batch::RunInFlight running;
    cancelRequested = false;
    ExpandSelection();
    switch (mode) {
    case ShellEncrypt:
    case ShellEncryptedCopyTo: RunCipher(true); break;
    case ShellDecrypt:
    case ShellDecryptedCopyTo: RunCipher(false); break;
    case ShellSelfExtractor:
    case ShellEmail:
    case ShellZip:
        if (!Tresora::UI::ConfirmOverwrite(questions, destination)) return End::Close;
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
        if (!questions.ask(question, PromptIcon::Warning)) return End::Close;
        RunShred();
        break;
    }
    default: return End::Close;
    }
    return End::Summary;
}

void ShellRun::ExpandSelection() {
    work = ExpandedSelection(selection);
    done.clear();
}

uint64_t ShellRun::GetSelectionSize() const { return SelectionSize(work); }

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

Tresora::Batch::BatchSummary ShellRun::RunAside(const EngineRun& run, const std::function<void(size_t)>& taken) {
    const std::function<void(size_t)> follow = FollowWork(work.size());
    // A cancelled run that puts back what it did: the window says so and offers no Cancel
    // until it is over.
    bool undoShown = false;
    undoing = false;
    Tresora::Batch::BatchSummary summary;
    Tresora::UI::QuietWait quiet;
    Tresora::UI::RunFollowing(
        host.wait ? *host.wait : quiet,
        [&](const std::function<void(size_t)>& left) {
            summary = run([&](size_t k) {
                if (taken) taken(k);
                left(k);
            });
        },
        [&](std::optional<size_t> k, bool end) {
            if (undoing.load() && !undoShown) {
                undoShown = true;
                SetMode(ShellCancelling);
                if (host.cancelShown) host.cancelShown(false);
            }
            if (k) follow(*k);
            else if (!end) Pump();
        },
        bool(host.pump));
    if (undoShown && host.cancelShown) host.cancelShown(true);
    if (cancelRequested) summary.stopped = true;
    return summary;
}

void ShellRun::RunCipher(bool encrypt) {
    const ElapsedClock::time_point start = ElapsedClock::now();
    ResetReport();
    const bool copy = mode == ShellEncryptedCopyTo || mode == ShellDecryptedCopyTo;
    Tresora::Batch::BatchPlan plan;
    Tresora::UI::PreparePlan(plan, password, hint, host.fileProgress, stageHook);
    using Tresora::Batch::Operation;
    plan.operation = encrypt ? (copy ? Operation::EncryptCopy : Operation::Encrypt)
                             : (copy ? Operation::DecryptCopy : Operation::Decrypt);
    if (!encrypt) plan.obfuscateNames = true;  // a made-up name is read back whatever the setting
    // What is not done yet is as it was; what is done goes back: encrypted files are decrypted
    // and decrypted ones encrypted again with their own hint and cipher; copies are removed,
    // decrypted ones (plaintext) shredded, never left behind.
    plan.undoOnStop = true;
    const std::vector<CString> list = EngineList(work, plan, copy ? &destination : nullptr);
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
        if (!encrypt) hint = r.hint;
        const Tresora::UI::ItemRow row = Tresora::UI::RowOf(r);
        if (row.done && !encrypt && !row.warning.empty()) {
            ++warnings;
            AddReportRow(item.path, row.warning, "warning", true);
        } else if (row.done) {
            AddReportRow(item.path, "", "Ok", false);
        } else {
            ++failedCount;
            AddReportRow(item.path, r.code == -5 && !encrypt ? WrongPasswordReason(r.hint) : row.reason, "error", true);
            continue;
        }
        ++doneCount;
        done.push_back({r.output, item.name});
    }
    if (host.total) host.total(int(work.size()), int(work.size()));
    ShowTotal(false);
    if (summary.stopped) ReportUndone(copy, results, undone);
    if (doneCount > 0 && mode != ShellCancelling) StorePasswordCache(password.Str(), hint);
    ShowSummary(start, doneCount, failedCount, warnings);
}

bool ShellRun::RunSelfExtractor(bool attachment) {
    const uint64_t size = GetSelectionSize();
    if (size > kLargestSelfExtractor) {
        questions.tell(FormatText("Due to limitations of your operating systems file system, Self-extracting "
                                  "files cannot be larger than 4 gigabytes (current size: %s).\n\nHint: You can "
                                  "work around this issue by splitting your data into several Self-extracting files.",
                                  FormatFileSize(size).c_str()),
                       PromptIcon::Warning);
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
            if (create && failedCount > 0) create = AskCreateAnyway(questions, failedCount, attachment, false);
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
    if (rc == -1) questions.tell(Tresora::UI::kCannotCreateAttachment, PromptIcon::Error);
    else if (rc) questions.tell(CString(Tresora::UI::kCannotCreateZip) + std::strerror(rc), PromptIcon::Error);
    ShowTotal(false);
    if (rc) return;
    Tresora::UI::OfferMail(questions, zipPath, [this](const CString& path) {
        SetStatus("Sending Email...", "");
        return host.sendMail ? host.sendMail(path) : Tresora::Utils::SendFileTo().SendMail(nullptr, path, {});
    });
}

void ShellRun::PackCopies(Tresora::UI::TempCopyFolder& copies, int& doneCount, int& failedCount,
                          const std::function<CString(const WorkItem&, const CString&)>& add) {
    Tresora::Batch::BatchPlan plan;
    Tresora::UI::PreparePlan(plan, password, hint, host.fileProgress, stageHook);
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
        questions.tell(Tresora::UI::kCannotCreateZip, PromptIcon::Error);
        return false;
    }
    Tresora::UI::TempCopyFolder copies(FolderOf(destination));
    if (!copies.Valid()) {
        Tresora::Zip::DiscardZip(std::move(zip));
        questions.tell(Tresora::UI::kCannotCreateZip, PromptIcon::Error);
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
    Tresora::UI::PreparePlan(plan, password, hint, host.fileProgress, stageHook);
    plan.operation = Tresora::Batch::Operation::Shred;
    std::vector<CString> folders;
    std::vector<CString> list;
    std::vector<char> links;
    for (const WorkItem& item : work) {
        struct stat st;
        const bool found = ::lstat(item.path.c_str(), &st) == 0;
        const bool isLink = found && S_ISLNK(st.st_mode);
        const bool isFolder = found && S_ISDIR(st.st_mode);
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
    Tresora::UI::PreparePlan(plan, password, hint, host.fileProgress, stageHook);
    plan.operation = Tresora::Batch::Operation::Rekey;
    plan.oldPassword = oldPassword.Clone();
    const std::vector<CString> list = EngineList(work, plan, nullptr);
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

void ShellRun::ReadPasswordCache(Platform::Secret& password, CString& hint) {
    if ((unsigned long)RegistrySettings::Instance().CachePassword == 0) return;
    Platform::Secret p;
    CString h;
    if (!CSharedStruct().Read(p, h)) return;
    password = std::move(p);
    hint = std::move(h);
}

void ShellRun::StorePasswordCache(const CString& password, const CString& hint) {
    if ((unsigned long)RegistrySettings::Instance().CachePassword == 0) return;
    CSharedStruct().Write(password, hint);
}

}  // namespace Tresora::Explorer
