#include "core/ui/CReportDlg.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>

#include "platform/AtomicFile.h"
#include "core/ui/DialogHelpers.h"
#include "platform/File.h"
#include "platform/RuntimeFolder.h"
#include "core/ui/WxPrompt.h"

CReportDlg::CReportDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tresora::UI::kProductTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_view = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxHW_SCROLLBAR_AUTO | wxBORDER_NONE, "ReportView");
    m_printing = new wxHtmlEasyPrinting(Tresora::UI::kProductTitle, this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_view, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ButtonOK");
    auto* print = new wxButton(this, wxID_PRINT, "Print", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ButtonPrint");
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(print, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialogWith(this, wxID_OK); });
    print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonPrint(); });
    ok->SetDefault();
    SetSizer(top);
    // About 990 by 580 pixels at 96 DPI, never larger than the screen's work area.
    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    wxSize size = FromDIP(wxSize(990, 580));
    size.DecTo(wxSize(area.width * 9 / 10, area.height * 9 / 10));
    SetSize(size);
    CentreOnParent();
}

CReportDlg::~CReportDlg() { delete m_printing; }

CString CReportDlg::PreparePage() {
    CString path;
    try {
        path = Tresora::Platform::PrivateRuntimePath(kReportFileName);
        Tresora::Platform::WriteFileAtomically(path, page.data(), page.size(), 0600);
    } catch (const std::exception&) {  // CFileException, or a refused runtime folder
        path.clear();
    }
    // The view shows the page itself: what the file holds when it was written, and never an
    // older report when it was not. (Loading the file would depend on the desktop's MIME
    // database to be read as HTML.)
    m_view->SetPage(wxString::FromUTF8(page));
    return path;
}

int CReportDlg::ShowModal() {
    PreparePage();
    return wxDialog::ShowModal();
}

void CReportDlg::OnButtonPrint() { m_printing->PrintText(wxString::FromUTF8(page)); }
