// The report of an operation run from a file manager: its rows and the page they fill.
#include "TresoraExplorer/ShellRun.h"
#include "TresoraExplorer/ShellReport.h"
#include "core/util/FormatText.h"
#include "core/model/ReportData.h"

namespace Tresora::Explorer {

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
    return FormatText(kShellReportTemplate, ShellReportTitle(kind).c_str(),
                                   failedRowCount + doneRowCount, ShellReportWord(kind).c_str(), doneRowCount,
                                   "Failed", failedRowCount, rows.c_str());
}

}  // namespace Tresora::Explorer
