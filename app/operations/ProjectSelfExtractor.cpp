#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "app/operations/ListedRun.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/TempCopyFolder.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/net/SendFileTo.h"
#include "core/settings/RegistrySettings.h"
#include "core/sfx/SelfExtractor.h"
#include "core/zip/ZipArchive.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;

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
    const char* word = attachment ? "attachment" : "self-extractor";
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
    const Tresora::Batch::BatchSummary summary = StageCopies(copies, order, results);
    EachResult(order, results, [&](size_t, const Tresora::Batch::ItemResult& r, const OperationItem& item) {
        const bool added = IsDone(r.outcome) && writer.AddFile(r.output, SfxEntryName(item.name));
        if (added) {
            ++done;
            report.AddRow(item.fileName, "-", "OK", false);
        } else {
            ++failed;
            // A copy the bundle could not take fails as a read error.
            if (IsDone(r.outcome)) AddFailedRow(item.fileName, -1);
            else report.AddRow(item.fileName, FailureText(r), "error", true);
        }
    });
    if (summary.stopped) {
        report.AddRow("Creation of Self Extractor was cancelled", "-", "Information", true);
        remaining = static_cast<int>(n) - failed - done;
    }
    const bool cancelled = remaining != 0;
    if (!cancelled && failed >= 1) {
        CString question = FormatText(
            "%d file%s could not be added to your %s.\n\nThis is normally due to files already being encrypted "
            "before they are added to the %s. Please see the error window for further information.\n\nWould you "
            "still like to create your %s file?",
            failed, failed == 1 ? "" : "s", word, word, word);
        if (host.Ask(question, PromptIcon::Information, PromptButtons::YesNo) != PromptAnswer::Yes) {
            EndLoop();
            report.extraText = ElapsedText();
            return;
        }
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
        Tresora::Zip::HZIP zip = Tresora::Zip::CreateZip(zipPath, nullptr);
        if (!zip) {
            ::unlink(outputPath.c_str());
            EndLoop();
            host.Ask("Unable to create Zip archive.\n\nMake sure you have write privileges on the destination folder "
                     "then try again. ",
                     PromptIcon::Error, PromptButtons::Ok);
            return;
        }
        int rc = Tresora::Zip::ZipAdd(zip, FileNameOf(outputPath), outputPath, host.FileProgress());
        rc = rc ? (Tresora::Zip::DiscardZip(std::move(zip)), rc) : Tresora::Zip::CloseZip(std::move(zip));
        ::unlink(outputPath.c_str());
        if (rc) return failSummary(std::strerror(rc));
        result = zipPath;
    }
    report.extraText = ElapsedText();
    if (!attachment) ShowReport(done, failed, remaining, 0);
    EndLoop();
    bool sent = false;
    if (attachment && written && done >= 1 && !cancelled) {
        if (host.Ask("Your email attachment is now ready to send.  Would you like create a new email with this "
                     "attachment?\n\nClick \u2018No\u2019 if you want to email at a later time. ",
                     PromptIcon::Information, PromptButtons::YesNo) == PromptAnswer::Yes) {
            if (Tresora::Utils::SendFileTo().SendMail(nullptr, result, CString())) sent = true;
            else host.Ask("Failed to create email", PromptIcon::Error, PromptButtons::Ok);
        }
    }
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
    const int level = (failed < 1 && !remaining) ? 0 : 2;
    host.ShowSummary(ReportSummary(report.BuildHtml(2), level, message, report.extraText, 2), CString());
}

}  // namespace Tresora::UI
