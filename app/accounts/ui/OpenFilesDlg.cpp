/*
 * Lists the encrypted files recorded as open and, once a second, has the record list drop the
 * closed ones. The dialog works on the caller's list by reference, so these removals are seen by
 * the caller too, and the list has to outlive the dialog.
 */
#include "app/accounts/ui/OpenFilesDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/accounts/ui/AccountUi.h"

namespace Tresora::UI {

OpenFilesDlg::OpenFilesDlg(wxWindow* parent, ::OpenFileList& list)
    : wxDialog(parent, wxID_ANY, kProductTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_files(list),
      m_timer(this) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY,
                                  "The following list shows all encrypted files that have been "
                                  "opened and are still locked for editing. ");
    text->Wrap(500);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticBitmap(this, wxID_ANY, AccountBitmap("picture-openfiles.png")), 0,
              wxRIGHT, 12);
    head->Add(text, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(head, 0, wxALL, 12);
    m_list = new wxListCtrl(this, 1007, wxDefaultPosition, wxSize(600, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_list->SetFont(wxFont(wxFontInfo(11).FaceName("Arial")));
    m_list->AppendColumn("Filename", wxLIST_FORMAT_LEFT, 280);
    m_list->AppendColumn("Date edited", wxLIST_FORMAT_LEFT, 190);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_count = new wxStaticText(this, 1043, "");
    bottom->Add(m_count, 1, wxALIGN_CENTER_VERTICAL);
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetBitmap(AccountBitmap("button-ok.png"));
    bottom->Add(ok);
    top->Add(bottom, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();
    // The table is filled once before the timer starts, since a tick refills it only after a
    // change.
    Fill();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh1(); });
    m_timer.Start(1000);
}

OpenFilesDlg::~OpenFilesDlg() { m_timer.Stop(); }

// Rebuilds the table from nothing, with rows in the order of the records. InsertItem returns the
// row's actual index, which the second column needs. The selection is lost on the way.
void OpenFilesDlg::Fill() {
    m_list->DeleteAllItems();
    long row = 0;
    for (const auto& r : m_files.Records()) {
        const long item = m_list->InsertItem(row++, Wx(r.path));
        m_list->SetItem(item, 1, Wx(r.opened));
    }
    m_count->SetLabel(Wx(OpenFilesCountText(m_files.Records().size())));
}

void OpenFilesDlg::Refresh1() {
    // RemoveClosed returning false is the signal to refill. On true the table is left alone, which
    // keeps the selection and scroll position from being reset each second.
    if (!m_files.RemoveClosed()) Fill();
}

void ShowOpenFiles(wxWindow* parent, ::OpenFileList& list) {
    // Without this, a file closed earlier could still be listed until the first tick. The result
    // can be ignored, because the constructor fills the table anyway.
    list.RemoveClosed();
    OpenFilesDlg dlg(parent, list);
    dlg.ShowModal();
}

}  // namespace Tresora::UI
