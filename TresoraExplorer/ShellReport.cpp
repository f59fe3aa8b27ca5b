// The report of an operation run from a file manager: its rows, the page they fill, and the
// summary and heading texts.
#include "TresoraExplorer/ShellRun.h"
#include "TresoraExplorer/ShellReport.h"
#include "core/util/FormatText.h"
#include "core/model/ReportData.h"

namespace Tresora::Explorer {

namespace {
constexpr const char* kSpaces = "              ";
}  // namespace

// A printf format: "%%" is one percent sign; the seven conversions are, in order, the title,
// the number of rows, the status word, the done rows, "Failed", the failed rows, the rows.
const char* const kShellReportTemplate = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Name of Application</title>
<style>
body { font: 12px Arial, Helvetica, sans-serif; }
#Preview { font-size: x-large; width: 450px; }
#Title { font-size: large; width: 250px; }
#ChartTitle { float: left; font-weight: lighter; }
.label { font-weight: normal; }
.spacer { float: left; width: 100%%; }
.rangeName { float: left; width: 500px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.rangeAmount { float: left; width: 20px; }
.rangeAmountFail { float: left; width: 20px; color: red; }
#tresoraTable { font-family: "Trebuchet MS", Arial, Helvetica, sans-serif; width: 100%%; border-collapse: collapse; }
#tresoraTable td, #tresoraTable th { border: 1px solid #7778FF; padding: 3px 7px 2px 7px; }
#tresoraTable th { text-align: left; font-size: 1.1em; background-color: #7795FF; color: #ffffff; }
#tresoraTable tr.alt td { background-color: #EAF2D3; }
</style>
</head>
<body>
<div id="Preview">Tresora 2 Professional</div>
<div id="Title">%s</div>
<div id="ChartTitle"><span class="label">Files processed:  %d<br>
Files %s          %d<br>
Files %s          %d</span></div>
<div class="spacer">&#160;</div>
<table id="tresoraTable">
<tr><th>Filename</th><th>Status</th><th>Reason</th></tr>
%s</table>
<p><input type="button" id="ButtonOK" name="ButtonOK" value="OK" style="width: 100px"></p>
</body>
</html>
)";

CString ShellReportTitle(int mode) {
    switch (mode) {
    case ShellEncrypt:
    case ShellEncryptedCopyTo: return "Encryption";
    case ShellDecrypt:
    case ShellDecryptedCopyTo: return "Decryption";
    case ShellSelfExtractor: return "Create Self-Extractor";
    case ShellZip: return "Create Zip File";
    case ShellShred: return "Shred Files";
    case ShellChangePassword: return "Change Password";
    case ShellEmail: return "Send encrypted EMail";
    default: return {};
    }
}

CString ShellReportWord(int mode) {
    switch (mode) {
    case ShellEncrypt:
    case ShellEncryptedCopyTo: return "Encrypted";
    case ShellDecrypt:
    case ShellDecryptedCopyTo: return "Decrypted";
    case ShellSelfExtractor: return "Encrypted and added to Self-extracting file";
    case ShellZip: return "Encrypted and added to Zip file";
    case ShellShred: return "Shredded";
    case ShellChangePassword: return "Passwords changed";
    case ShellEmail: return "Encrypted and added to email attachment";
    default: return {};
    }
}

void ShellRun::ResetReport() {
    failedRowCount = 0;
    doneRowCount = 0;
    failedRows.clear();
    doneRows.clear();
}

void ShellRun::AddReportRow(const CString& path, const CString& reason, const CString& status, bool failed) {
    // File names are the user's: they are escaped like every other text put into the page.
    if (failed) {
        failedRows.push_back("<tr><td><div class=rangeName>" + HtmlEscape(path) +
                             "</div></td><td><div class=rangeAmountFail>" + HtmlEscape(status) +
                             "</div></td><td>" + HtmlEscape(reason) + "</td></tr>");
        ++failedRowCount;
    } else {
        doneRows.push_back("<tr><td><div class=rangeName>" + HtmlEscape(path) +
                           "</div></td><td><div class=rangeAmount>" + HtmlEscape(status) +
                           "</div></td><td>-</td></tr>");
        ++doneRowCount;
    }
}

CString ShellRun::BuildReportPage() const {
    CString rows;
    for (const CString& row : failedRows) rows += row;
    for (const CString& row : doneRows) rows += row;
    // The run's own mode names the report, also after a cancel changed what the heading says.
    const int kind = baseMode;
    return FormatText(kShellReportTemplate, ShellReportTitle(kind).c_str(), failedRowCount + doneRowCount,
                      ShellReportWord(kind).c_str(), doneRowCount, "Failed", failedRowCount, rows.c_str());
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
    // "N files successfully <done>", then how many failed.
    auto counted = [&](const char* done) {
        return failed ? FormatText("%s %s %d files failed", c, done, failedCount) : FormatText("%s %s", c, done);
    };
    switch (mode) {
    case ShellDecrypt:
        text = counted("decrypted");
        break;
    case ShellDecryptedCopyTo:
        text = failed ? FormatText("%s decrypted and sent to %s, %d files failed", c, f, failedCount)
                      : FormatText("%s decrypted and sent to %s", c, f);
        break;
    case ShellEncrypt:
        text = counted("encrypted");
        break;
    case ShellEncryptedCopyTo:
        text = failed ? FormatText("%s encrypted  and sent to %s, %d files failed", c, f, failedCount)
                      : FormatText("%s encrypted and sent to %s", c, f);
        break;
    case ShellSelfExtractor:
        text = counted("added to Self-extractor");
        break;
    case ShellZip:
        text = counted("added to Zip archive");
        break;
    case ShellChangePassword: {
        const char* word = doneCount == 1 ? "Password" : "Passwords";
        text = failed ? FormatText("%s%d %s changed %d failed", kSpaces, doneCount, word, failedCount)
                      : FormatText("%s%d %s changed", kSpaces, doneCount, word);
        break;
    }
    case ShellShred:
        text = counted("shredded");
        break;
    case ShellStopping:
        text = failed ? counted("shredded")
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

}  // namespace Tresora::Explorer
