/*
 * Packs encrypted copies of the listed files into one zip archive. Run asks for the password and
 * target path, rules out an unusable or unwanted target, and passes the work to the host. BuildZip
 * stages the copies in a temporary folder beside the archive, adds each under its library name,
 * and turns the resulting rows into report lines and counts. ShowReport then words the outcome
 * from those counts.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "app/operations/ContainerStep.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/TempCopyFolder.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/RegistrySettings.h"
#include "core/util/TresoraResult.h"
#include "core/zip/ZipArchive.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;

namespace {
// The name inside the archive: the folders of the library name ('\\' read as '/'), then the
// written file's name.
CString EntryName(const CString& libraryName, const CString& written) {
    CString name = libraryName;
    for (char& c : name)
        if (c == '\\') c = '/';
    return ZipEntryName(name, written);
}

}  // namespace

void ProjectZip::Run() {
    CString path = archivePath;
    if (!AskPassword(OperationDialog::Zip, 4, true, path)) return;
    archivePath = path;
    struct stat st;
    // A path that does not exist yet makes stat fail and passes on; an existing directory is
    // refused before the overwrite question is put.
    if (::stat(archivePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        host.Ask(kCannotCreateZip, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    if (!ConfirmOverwrite(archivePath)) return;
    host.RunWork([this] { ProcessFiles(); });
}

void ProjectZip::ProcessFiles() { BuildZip(); }

void ProjectZip::BuildZip() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    Tresora::Zip::HZIP zip = Tresora::Zip::CreateZip(archivePath, nullptr);
    TempCopyFolder copies(Platform::FolderOf(archivePath));
    if (!zip || !copies.Valid()) {
        // The archive may be open although the folder could not be made. It is given up here
        // because this return never reaches CloseZip.
        if (zip) Tresora::Zip::DiscardZip(std::move(zip));
        EndLoop();
        host.Ask(kCannotCreateZip, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    int done = 0, failed = 0, remaining = 0;
    ListedResults results;
    PackedRows rows;
    // k is a position in order, and order[k] is the index of the item in Snapshot(). An empty
    // string means the copy was added; otherwise the text is the reason. The copy is deleted
    // either way, so its disk space is free before the folder itself goes.
    auto add = [&](size_t k, const CString& copy) {
        const int rc = Tresora::Zip::ZipAdd(zip, EntryName(Snapshot()[order[k]].name, copy), copy, host.FileProgress());
        ::unlink(copy.c_str());
        return rc == 0 ? CString() : CString(std::strerror(rc));
    };
    const Tresora::Batch::BatchSummary summary = StageCopies(copies, order, results, rows, add);
    EachRow(order, rows, [&](const ItemRow& row, const OperationItem& item) {
        if (row.done) ++done, report.AddRow(item.fileName, "-", "OK", false);
        else ++failed, report.AddRow(item.fileName, row.reason, "error", true);
    });
    if (summary.stopped) {
        report.AddRow("Creation of Zip Archive was cancelled", "-", "Information", true);
        // With 10 files, 6 done and 1 failed, 3 remain. Without a stop the count stays 0, which
        // ShowReport reads as not cancelled.
        remaining = static_cast<int>(n) - failed - done;
    }
    // A cancelled archive is still written with the files added so far.
    int rc = Tresora::Zip::CloseZip(std::move(zip));
    report.extraText = ElapsedText();
    // A failed close concerns the archive as a whole, so an error summary replaces the counts,
    // even if every file was added.
    if (rc != 0) {
        report.AddRow(archivePath, std::strerror(rc), "error", true);
        CString message = FormatText("%s%s", kCannotCreateZip, std::strerror(rc));
        host.ShowSummary(ReportSummary(report.BuildHtml(4), 2, message, report.extraText, 4), CString());
        EndLoop();
        return;
    }
    ShowReport(done, failed, remaining, 0);
    EndLoop();
    // Failed files do not prevent this; a cancelled run or one that added nothing does.
    if (done != 0 && remaining == 0) host.ShowInFolder(archivePath);
}

void ProjectZip::ShowReport(int& done, int& failed, int& remaining, int) {
    CString message;
    if (remaining)
        message = "Creation of Zip archive was cancelled";
    else if (failed < 1)
        message = FormatText("%d %s were successfully encrypted and added to Zip archive.", done, FileWord(done));
    else
        message = FormatText("%d %s were successfully encrypted and added to Zip archive. %d %s failed", done,
                             FileWord(done), failed, FileWord(failed));
    const int level = (failed < 1 && !remaining) ? 0 : 2;
    host.ShowSummary(ReportSummary(report.BuildHtml(4), level, message, report.extraText, 4), CString());
}

}  // namespace Tresora::UI
