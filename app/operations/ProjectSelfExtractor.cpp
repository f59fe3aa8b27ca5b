/*
 * Packs encrypted copies of the listed files into one self-extracting file and, for an attachment,
 * zips that file and offers to mail it. Run settles the password, the output path and any
 * overwrite with the user, then passes the work to the host. BuildArchive stages the copies
 * through the base class, turns their results into report rows and counts, and only then writes
 * the archive. Those counts decide what follows: a cancelled run writes no archive, and failures
 * need the user's consent first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "app/operations/ContainerStep.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/TempCopyFolder.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/net/SendFileTo.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "core/util/TresoraResult.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Utils::CTresoraResult;

namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

const char* SfxReason(SfxResult r) {
    switch (r) {
        case SfxStubMissing: return "The self-extracting program is not available.";
        case SfxInputNotOpened: return "A file to pack could not be read.";
        case SfxOutputFailed: return "The self-extracting file could not be written.";
        default: return "The self-extracting file could not be created.";
    }
}

}  // namespace

// Each character is mapped once, in a single pass, so a '\' made from '/' is not turned into '_'
// again: docs/a\b.txt becomes docs\a_b.txt.
CString SfxEntryName(const CString& libraryName) {
    CString out;
    for (char c : libraryName) out += c == '\\' ? '_' : (c == '/' ? '\\' : c);
    return out;
}

void ProjectSelfExtractor::Run() {
    CString path = outputPath;
    const OperationDialog dialog = attachment ? OperationDialog::Email : OperationDialog::Sfx;
    if (!AskPassword(dialog, attachment ? 6 : 2, true, path)) return;
    outputPath = path;
    struct stat st;
    // A folder at the output path is refused first, because the overwrite question below only
    // makes sense for a file.
    if (::stat(outputPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        host.Ask(FormatText("%s %s", outputPath.c_str(), SfxReason(SfxOutputFailed)), PromptIcon::Error,
                 PromptButtons::Ok);
        return;
    }
    if (!ConfirmOverwrite(outputPath)) return;
    host.RunWork([this] { ProcessFiles(); });
}

void ProjectSelfExtractor::ProcessFiles() { BuildArchive(); }

void ProjectSelfExtractor::BuildArchive() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    int done = 0, failed = 0, remaining = 0;
    // The summary of a result that could not be written: no new output, an older one kept.
    auto failSummary = [&](const CString& reason) {
        report.extraText = ElapsedText();
        report.AddRow(FileNameOf(outputPath), reason, "error", true);
        host.ShowSummary(ReportSummary(report.BuildHtml(2), 2, reason, report.extraText, 2), CString());
        EndLoop();
    };
    TempCopyFolder copies(FolderOf(outputPath));
    if (!copies.Valid()) {
        failSummary(SfxReason(SfxOutputFailed));
        return;
    }
    CSelfExtractor writer;
    ListedResults results;
    PackedRows rows;
    // A copy the bundle could not take fails as a read error.
    auto add = [&](size_t k, const CString& copy) {
        // k is a place in order, not in the snapshot: with order {4, 7}, k = 1 names snapshot item
        // 7. An empty string tells the caller that the copy was taken.
        return writer.AddFile(copy, SfxEntryName(Snapshot()[order[k]].name)) ? CString()
                                                                             : CTresoraResult::getStringResult(-1);
    };
    const Tresora::Batch::BatchSummary summary = StageCopies(copies, order, results, rows, add);
    EachRow(order, rows, [&](const ItemRow& row, const OperationItem& item) {
        if (row.done) ++done, report.AddRow(item.fileName, "-", "OK", false);
        else ++failed, report.AddRow(item.fileName, row.reason, "error", true);
    });
    if (summary.stopped) {
        report.AddRow("Creation of Self Extractor was cancelled", "-", "Information", true);
        // Items without a row count as remaining: 10 listed, 6 done and 1 failed leave 3. A stop
        // that comes after the last item leaves 0, so the run counts as complete and the archive
        // is still written.
        remaining = static_cast<int>(n) - failed - done;
    }
    const bool cancelled = remaining != 0;
    if (!cancelled && failed >= 1 && !AskCreateAnyway(Questions(), failed, attachment, true)) {
        EndLoop();
        report.extraText = ElapsedText();
        return;
    }
    bool written = false;
    if (!cancelled) {
        writer.progress = host.FileProgress();
        SfxResult r;
        try {
            r = writer.Create(SfxStubResourceId, outputPath, hint);
        } catch (const std::exception&) {
            r = SfxOutputFailed;  // a throw from the progress step: no output, an older one kept
        }
        // SfxNoEntries is not treated as an error: written stays false and the method goes on to
        // its report, but nothing is zipped, mailed or shown in its folder.
        if (r == SfxOk) written = true;
        else if (r != SfxNoEntries) return failSummary(SfxReason(r));
    }
    CString result = outputPath;
    if (attachment && written && done > 0) {
        const CString zipPath = outputPath + ".zip";
        if (!ConfirmOverwrite(zipPath)) {
            ::unlink(outputPath.c_str());
            EndLoop();
            return;
        }
        // The result has three cases: 0 goes on with the zip, -1 gets a message box of its own,
        // and any other value is worded by strerror as an errno number.
        const int rc = ZipAttachment(outputPath, zipPath, host.FileProgress());
        if (rc == -1) {
            EndLoop();
            host.Ask(kCannotCreateAttachment, PromptIcon::Error, PromptButtons::Ok);
            return;
        }
        if (rc) return failSummary(std::strerror(rc));
        result = zipPath;
    }
    report.extraText = ElapsedText();
    if (!attachment) ShowReport(done, failed, remaining, 0);
    EndLoop();
    bool sent = false;
    if (attachment && written && done >= 1 && !cancelled)
        sent = OfferMail(Questions(), result, [](const CString& path) {
            return Tresora::Utils::SendFileTo().SendMail(nullptr, path, CString());
        });
    // The folder is opened only when OfferMail did not report the file as sent, so the user can
    // still find the result.
    if (written && done != 0 && remaining == 0 && !sent) host.ShowInFolder(result);
}

void ProjectSelfExtractor::ShowReport(int& done, int& failed, int& remaining, int) {
    CString message;
    if (remaining)
        message = "Creation of self extractor was cancelled";
    else if (failed)
        message = FormatText("%d %s were successfully encrypted and added to self extracting file. %d %s failed",
                             done, FileWord(done), failed, FileWord(failed));
    else
        message = FormatText("%d %s were successfully encrypted and added to self extracting file.", done,
                             FileWord(done));
    // Level 0 needs no failure and nothing remaining. With 3 done and 1 failed the level is 2 and
    // the message counts "3 Files" and "1 File".
    const int level = (failed < 1 && !remaining) ? 0 : 2;
    host.ShowSummary(ReportSummary(report.BuildHtml(2), level, message, report.extraText, 2), CString());
}

}  // namespace Tresora::UI
