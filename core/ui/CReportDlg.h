#pragma once
// Shows a report page: writes it to "T2P_Report.htm" in the private runtime folder, displays
// that file, and can print it.
#include <wx/dialog.h>

#include "platform/CString.h"

class wxHtmlWindow;
class wxHtmlEasyPrinting;

class CReportDlg : public wxDialog {
public:
    static constexpr const char* kReportFileName = "T2P_Report.htm";

    explicit CReportDlg(wxWindow* parent);
    ~CReportDlg() override;

    // Writes and shows the page, then runs the dialog.
    int ShowModal() override;

    // The page to show; set before ShowModal.
    CString page;

    // Writes the page to the report file (replacing an earlier one) and shows it in the view;
    // returns the path written, or an empty text when the file could not be written (the page
    // is shown all the same).
    CString PreparePage();
    void OnButtonPrint();
    wxHtmlWindow* GetView() const { return m_view; }

private:
    wxHtmlWindow* m_view;
    wxHtmlEasyPrinting* m_printing;
};
