/*
 * Collects the outcome of a batch operation as ready-made HTML table rows and merges them into the
 * page template. AddRow and AddWarningRow format a row at once and file it with the failures or
 * the successes; BuildHtml later joins both lists and fills the template's placeholders by
 * position. Escaping is the job of the row builders and of BuildHtml, since FillTemplate inserts
 * values untouched. The functions that take a kind are plain look-ups.
 */
#include "core/model/ReportData.h"

#include <string_view>

#include "core/model/ModelResources.h"

namespace {

// The dash fills the reason column, so that success and failure rows both have three cells.
CString SuccessRow(const CString& name, const CString& status) {
    return "<tr><td><div class=\"rangeName\">" + HtmlEscape(name) +
           "</div></td><td><div class=\"rangeAmount\">" + HtmlEscape(status) +
           "</div></td><td>-</td></tr>";
}

CString FailureRow(const CString& name, const CString& status, const CString& reason) {
    return "<tr><td><div class=\"rangeName\">" + HtmlEscape(name) +
           "</div></td><td><div class=\"rangeAmountFail\"><span style=\"color: red\">" +
           HtmlEscape(status) + "</span></div></td><td>" + HtmlEscape(reason) + "</td></tr>";
}

// Fills the template's placeholders in order: each "%s" or "%d" takes the next value (the
// caller has formatted numbers already), "%%" stands for "%". Placeholders beyond the values
// stay empty; values are inserted as they are and never read as format text.
CString FillTemplate(std::string_view tmpl, const std::vector<CString>& values) {
    CString out;
    out.reserve(tmpl.size() + 256);
    size_t next = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        // A '%' at the very end has no letter after it and is copied as it stands.
        if (c != '%' || i + 1 >= tmpl.size()) {
            out += c;
            continue;
        }
        // With the values "Encryption" and "3", the template "%s: %d, 100%% %x" becomes
        // "Encryption: 3, 100% %x".
        char spec = tmpl[i + 1];
        if (spec == '%') {
            out += '%';
            ++i;
        } else if (spec == 's' || spec == 'd') {
            if (next < values.size()) out += values[next];
            ++next;
            ++i;
        } else {
            // Only the '%' is copied here; the character after it is handled in the next round as
            // ordinary text.
            out += c;
        }
    }
    return out;
}

}  // namespace

CString HtmlEscape(const CString& text) {
    CString out;
    out.reserve(text.size());
    // Works in one pass over the input, so the '&' of an entity just written is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

void ReportData::Reset() {
    rowsText.clear();
    failedCount = 0;
    okCount = 0;
    failedRows.clear();
    okRows.clear();
}

void ReportData::AddRow(CString name, CString reason, CString status, bool failed) {
    if (failed) {
        // The stored row is finished markup from here on; escaping it again later would show its
        // tags as text.
        failedRows.push_back(FailureRow(name, status, reason));
        ++failedCount;
    } else {
        okRows.push_back(SuccessRow(name, status));
        ++okCount;
    }
}

void ReportData::AddWarningRow(CString name, CString reason, CString status) {
    // failedCount is left alone, so a page can list more rows among the failures than its "Failed"
    // counter says.
    failedRows.push_back(FailureRow(name, status, reason));
}

CString ReportKindTitle(int kind) {
    switch (kind) {
        case 0: return "Encryption";
        case 1: return "Decryption";
        case 2: return "Create Self-Extractor";
        case 3: return "Unit Test";
        case 4: return "Create Zip File";
        case 5: return "Change Password";
        case 7: return "Shred Files";
        case 12: return "Import";
        case 13: return "Open library";
        default: return "";
    }
}

// The label BuildHtml passes just before the success counter. Kind 13 has a title but no verb, so
// its label is empty.
CString ReportKindVerb(int kind) {
    switch (kind) {
        case 0: return "Encrypted";
        case 1: return "Decrypted";
        case 2: return "Encrypted and added to Self-extracting file";
        case 3: return "...";
        case 4: return "Encrypted and added to Zip file";
        case 5: return "Passwords changed";
        case 7: return "Shredded";
        case 12: return "...";
        default: return "";
    }
}

// Covers a different set of kinds than ReportKindTitle: 6 is listed only here, 3 and 13 only
// there.
CString SummaryKindTitle(int kind) {
    switch (kind) {
        case 0: return "Encryption";
        case 1: return "Decryption";
        case 2: return "Self-Extractor";
        case 4: return "Zip File";
        case 5: return "Change Password";
        case 6: return "Email attachment";
        case 7: return "File Shredder";
        case 12: return "Import Tresora 2 Professional project file";
        default: return "";
    }
}

CString SummaryKindImage(int kind) {
    switch (kind) {
        case 0: return "kind-encrypt.png";
        case 1: return "kind-decrypt.png";
        case 2: return "kind-sfx.png";
        case 4: return "kind-zip.png";
        case 5: return "kind-change-password.png";
        case 6: return "kind-email.png";
        case 7: return "kind-shred.png";
        case 12:
        case 13: return "kind-library.png";
        default: return "";
    }
}

CString LoadReportTemplate() {
    return CString(Tresora::Model::FindModelResource("ReportTemplate.htm"));
}

CString ReportData::BuildHtml(int kind) {
    const CString tmpl = LoadReportTemplate();
    // The rows are laid out afresh for every page, so a second build repeats no row.
    rowsText.clear();
    for (const CString& row : failedRows) rowsText += row + "\n";
    for (const CString& row : okRows) rowsText += row + "\n";
    // The order of these values must match the order of the placeholders in the template; a change
    // on one side alone puts texts in the wrong places. The total is the sum of both counters (3
    // succeeded and 1 failed give 4), made in 64 bits so that it cannot overflow. rowsText goes in
    // unescaped because its cells were escaped when the rows were built.
    return FillTemplate(tmpl, {
                                  HtmlEscape(ReportKindTitle(kind)),
                                  std::to_string(int64_t(okCount) + failedCount),
                                  HtmlEscape(ReportKindVerb(kind)),
                                  std::to_string(okCount),
                                  "Failed",
                                  std::to_string(failedCount),
                                  HtmlEscape(extraText),
                                  rowsText,
                              });
}
