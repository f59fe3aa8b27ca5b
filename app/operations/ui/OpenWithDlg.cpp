/*
 * Shows the rows of an OpenWithList and turns the selected one into a ProgramChoice. The box is
 * filled in the order of Rows(), so its selection index goes back to the model unchanged; sorting
 * the box would break that. OK and a double click share one handler, which closes the dialog only
 * with a choice that is not empty.
 */
#include "app/operations/ui/OpenWithDlg.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui/DialogHelpers.h"

namespace Tresora::Operations::UI {
namespace {

wxString W(const CString& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

OpenWithDlg::OpenWithDlg(wxWindow* parent, const CString& documentName, OpenWithList list)
    : wxDialog(parent, wxID_ANY, "Open With", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(std::move(list)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxStaticText(
        this, wxID_ANY, "Choose the program you want to use to open this file:\n" + W(documentName));
    top->Add(intro, 0, wxALL, FromDIP(10));
    m_list = new wxListBox(this, wxID_ANY);
    for (const CString& row : m_model.Rows()) m_list->Append(W(row));
    // The first row starts selected, so Enter accepts it at once.
    m_list->SetSelection(0);
    m_list->SetMinSize(FromDIP(wxSize(360, 220)));
    // Only the list has a stretch factor, so it takes the extra height when the dialog is resized.
    top->Add(m_list, 1, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(10));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(this, wxID_OK, "&OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, FromDIP(6));
    buttons->Add(cancel);
    top->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(10));
    SetSizerAndFit(top);
    m_ok->SetDefault();
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    CentreOnParent();
}

void OpenWithDlg::OnOK() {
    int row = m_list->GetSelection();
    // Stays empty for a listed program; only the row for another program fills it.
    CString picked;
    if (m_model.IsOtherProgram(row)) {
        FilePickRequest request;
        request.owner = this;
        request.title = OpenWithList::kOtherProgram;
        request.folder = "/usr/bin";
        auto files = PickFiles(request);
        if (files.empty()) return;  // back to the list
        picked = files.front();
    }
    m_choice = m_model.Choose(row, picked);
    // An empty choice keeps the dialog open, so OK is never returned without a program.
    if (m_choice.Empty()) return;
    EndDialogWith(this, wxID_OK);
}

// Runs the list modally. The choice is returned by value, since Choice() refers to a member of the
// local dialog.
ProgramChoice ChooseProgram(wxWindow* parent, const CString& documentName,
                            const CString& contentType) {
    OpenWithDlg dlg(parent, documentName, OpenWithList::ForType(contentType));
    if (dlg.ShowModal() != wxID_OK) return {};
    return dlg.Choice();
}

}  // namespace Tresora::Operations::UI
