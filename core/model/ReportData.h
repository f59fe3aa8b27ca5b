#pragma once
// The report of a batch operation: one row per processed file, collected while it runs and
// turned into an HTML page afterwards, and the summary shown when it ends. No window here.
#include <cstdint>
#include <vector>

#include "platform/CString.h"

class ReportData {
public:
    // Empties the rows and sets both counters to 0; the extra text stays.
    void Reset();
    // Appends one row; a failure row shows the reason, a success row does not.
    void AddRow(CString name, CString reason, CString status, bool failed);
    // A row listed with the failures (with its reason) that does not count as one.
    void AddWarningRow(CString name, CString reason, CString status);
    // The finished page for the operation kind: failure rows above success rows, each list
    // in the order added. Every text put into the page is HTML-escaped.
    CString BuildHtml(int kind);
    CString GetExtraText() const { return extraText; }

    int32_t FailedCount() const { return failedCount; }
    int32_t OkCount() const { return okCount; }

    // One free line shown under the counters ("Time taken: ..."), set by the operation.
    CString extraText;

private:
    CString rowsText;
    int32_t failedCount = 0;
    int32_t okCount = 0;
    std::vector<CString> failedRows;
    std::vector<CString> okRows;
};

// The page template (empty when it is missing).
CString LoadReportTemplate();

// The page heading and the verb of the counters of an operation kind; empty for a kind the
// page does not know.
CString ReportKindTitle(int kind);
CString ReportKindVerb(int kind);

// The title and the name of the embedded picture of the summary box for an operation kind;
// empty for a kind that has none.
CString SummaryKindTitle(int kind);
CString SummaryKindImage(int kind);

// Text made safe to stand in HTML: & < > " ' become entities.
CString HtmlEscape(const CString& text);

// The outcome of an operation, handed to the summary dialog.
struct ReportSummary {
    ReportSummary(CString page, int32_t resultClass, CString message, CString extraText,
                  int32_t kind)
        : resultClass(resultClass),
          message(std::move(message)),
          extraText(std::move(extraText)),
          kind(kind),
          page(std::move(page)) {}

    // 0 everything succeeded; 1 or 2 something failed or the operation was cancelled; any
    // other value neutral.
    int32_t resultClass;
    CString message;
    CString extraText;
    // The operation kind; 12 import of an old project file, 13 loading the library.
    int32_t kind;
    CString page;
};
