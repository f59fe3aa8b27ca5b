/*
 * Shows what a reset means and runs it through one ResetController, which supplies the texts as
 * well as doing the work. Reset leads to OnReset, and the window closes with wxID_OK only after a
 * result that counts as done.
 */
#include "app/accounts/ui/ResetPasswordDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/accounts/ui/AccountUi.h"
#include "core/ui/DialogHelpers.h"

namespace Tresora::UI {

ResetPasswordDlg::ResetPasswordDlg(wxWindow* parent, Tresora::Accounts::AccountStore& store)
    : wxDialog(parent, wxID_ANY, kProductTitle), m_store(store), m_reset(store) {
    using R = Tresora::Accounts::ResetController;
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, 1046, Wx(m_reset.Text(R::kHeading)));
    wxFont font;
    if (CreateDpiScaledFont(font, 18)) heading->SetFont(font.Bold());
    top->Add(heading, 0, wxALL, 14);
    auto* explanation = new wxStaticText(this, 1047, Wx(m_reset.Text(R::kExplanation)));
    // Wrapping comes before SetSizerAndFit, which sizes the window from the labels as they are
    // then.
    explanation->Wrap(520);
    top->Add(explanation, 0, wxLEFT | wxRIGHT, 14);
    auto* warnRow = new wxBoxSizer(wxHORIZONTAL);
    warnRow->Add(new wxStaticBitmap(this, 345, AccountBitmap("warning.png")), 0, wxRIGHT, 8);
    auto* warning = new wxStaticText(this, 1049, Wx(m_reset.Text(R::kWarning)));
    warning->Wrap(480);
    warnRow->Add(warning, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(warnRow, 0, wxALL, 14);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, 1020, "&Reset");
    auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    buttons->AddStretchSpacer();
    buttons->Add(reset, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    top->Add(buttons, 0, wxEXPAND | wxALL, 14);
    SetSizerAndFit(top);
    CentreOnParent();
    // 1020 is no standard wxWidgets id, so wxDialog does nothing for this button by itself; Cancel
    // needs no handler because wxDialog handles wxID_CANCEL.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
}

void ResetPasswordDlg::OnReset() {
    WxAccountDialogs dialogs(this);
    using R = Tresora::Accounts::ResetController::Result;
    const R r = m_reset.Run(dialogs);
    // DoneShredFailed also closes the window as a success. After another result it stays open, and
    // the user can press Reset again or cancel.
    if (r == R::Done || r == R::DoneShredFailed) EndModal(wxID_OK);
}

}  // namespace Tresora::UI
