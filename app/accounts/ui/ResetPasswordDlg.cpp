#include "app/accounts/ui/ResetPasswordDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/accounts/ResetController.h"
#include "app/accounts/ui/AccountUi.h"
#include "core/ui/DialogHelpers.h"

namespace Tresora::UI {

namespace {
// English texts of the reset window (the dialog text table holds the other languages).
const char kHeading[] = "Reset your Tresora 2 Professional master password";
const char kExplanation[] =
    "Your master password is the password you chose when you first created your library. For "
    "security reasons, it is not stored anywhere so that it cannot be stolen. Files encrypted "
    "with your lost master password are undecipherable and lost.\n\nIf you are unable to "
    "remember your password at all, you can reset and start a new library. Resetting your "
    "master password will maintain your existing library contents but files encrypted with "
    "your lost password will not be undecipherable with your new password.";
const char kWarning[] =
    "Any library files encrypted with your current master password will not have their "
    "passwords reset to your new password.";
}  // namespace

ResetPasswordDlg::ResetPasswordDlg(wxWindow* parent, Tresora::Accounts::AccountStore& store)
    : wxDialog(parent, wxID_ANY, kProductTitle), m_store(store) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, 1046, kHeading);
    wxFont font;
    if (CreateDpiScaledFont(font, 18)) heading->SetFont(font.Bold());
    top->Add(heading, 0, wxALL, 14);
    auto* explanation = new wxStaticText(this, 1047, kExplanation);
    explanation->Wrap(520);
    top->Add(explanation, 0, wxLEFT | wxRIGHT, 14);
    auto* warnRow = new wxBoxSizer(wxHORIZONTAL);
    warnRow->Add(new wxStaticBitmap(this, 345, AccountBitmap("warning.png")), 0, wxRIGHT, 8);
    auto* warning = new wxStaticText(this, 1049, kWarning);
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
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
}

void ResetPasswordDlg::OnReset() {
    WxAccountDialogs dialogs(this);
    using R = Tresora::Accounts::ResetController::Result;
    const R r = Tresora::Accounts::ResetController(m_store).Run(dialogs);
    if (r == R::Done || r == R::DoneShredFailed) EndModal(wxID_OK);
}

}  // namespace Tresora::UI
