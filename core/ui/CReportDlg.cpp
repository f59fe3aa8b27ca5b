#include "CReportDlg.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>

#include "AtomicFile.h"
#include "DialogHelpers.h"
#include "File.h"
#include "RuntimeFolder.h"
#include "WxPrompt.h"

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
    SetSize(ConvertDialogToPixels(wxSize(660, 356)));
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
    if (path.empty() || !m_view->LoadFile(wxFileName(wxString::FromUTF8(path))))
        m_view->SetPage(wxString::FromUTF8(page));
    return path;
}

int CReportDlg::ShowModal() {
    PreparePage();
    return wxDialog::ShowModal();
}

void CReportDlg::OnButtonPrint() { m_printing->PrintText(wxString::FromUTF8(page)); }
