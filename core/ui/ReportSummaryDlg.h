#pragma once
// The small box shown after a batch operation: its outcome, with buttons to view the HTML
// report, to open the operation's destination and to close.
#include <wx/dialog.h>

#include <functional>

#include "core/model/ReportData.h"

class ReportSummaryDlg : public wxDialog {
public:
    enum {
        IDD = 356,
        IDC_MESSAGE = 201,
        IDC_PICTURE_OK = 203,
        IDC_PICTURE_FAILED = 204,
        IDC_VIEW_REPORT = 207,
        IDC_OPEN_LOCATION = 208,
        IDC_EXTRA_TEXT = 209,
        IDC_CLOSE = 213,
    };

    // The summary is not owned and must outlive the dialog; pathToOpen is the file or folder
    // that "Open Location" opens (shorter than 3 characters: no such button).
    ReportSummaryDlg(wxWindow* parent, const ReportSummary* summary, CString pathToOpen);

    void OnViewReport();
    void OnOpen();

private:
    const ReportSummary* m_summary;
    CString m_pathToOpen;
};

// Runs the summary box modally.
void ShowReportSummary(const ReportSummary& summary, CString pathToOpen,
                       wxWindow* parent = nullptr);

// How "Open Location" opens a path: by default the desktop's default action (xdg-open,
// started without a shell). Replaceable for tests; an empty function restores the default.
using LocationOpener = std::function<bool(const CString& path)>;
LocationOpener SetLocationOpener(LocationOpener opener);
