/*
 * Makes a key from a file the user picks, together with an optional second password and a hint.
 * OnBrowse puts the text derived from the file into the key field; OnUseKey copies the fields into
 * members, checks the copies and ends the dialog only when they pass. GetKey and GetHint answer
 * from those members and not from the controls, so they mean something only after OnUseKey has
 * succeeded. RunKeyFileDialog keeps to that order.
 */
#include "portico/ui/KeyFileDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"
#include "portico/BitmapIds.h"
#include "portico/KeyFileModel.h"
#include "portico/ui/CDimEditCtrl.h"

namespace Tresora::UI {


KeyFileDlg::KeyFileDlg(wxWindow* parent, int look, int mode)
    : PorticoDialog(parent, "Select Keyfile"),
      m_look(look),
      m_mode(mode),
      m_showPassword(ShowPasswordSetting()) {
    const KeyFileLayout layout = KeyFileLayoutFor(mode, GetDpiClass());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeHeaderRow(this, layout.headerBitmap, " Keyfile password"), 0, wxALL, 5);
    // A long path keeps the dialog's width: its middle gives way to an ellipsis, and the whole
    // label is the tooltip.
    m_fileLabel = new wxStaticText(this, 1052, "No file selected", wxDefaultPosition,
                                   wxDefaultSize, wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    top->Add(m_fileLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* keyRow = new wxBoxSizer(wxHORIZONTAL);
    // This field has no password style, so the key text stays readable, unlike the two password
    // fields further down.
    m_keyEdit = new CDimEditCtrl(this, 1007, 0);
    m_keyEdit->SetMinSize(wxSize(420, -1));
    keyRow->Add(m_keyEdit, 1, wxALIGN_CENTER_VERTICAL);
    auto* browse = MakeImageButton(this, 1006, wxString(), BmpBrowse);
    keyRow->Add(browse, 0, wxLEFT, 4);
    top->Add(keyRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* hintRow = new wxBoxSizer(wxHORIZONTAL);
    auto* hintLabel = new wxStaticText(this, 6007, "Keyfile hint:");
    hintRow->Add(hintLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_hint = new CDimEditCtrl(this, 6003, 0);
    hintRow->Add(m_hint, 1);
    top->Add(hintRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* box = new wxStaticBox(this, 1051, wxString());
    auto* twoFactor = new wxStaticBoxSizer(box, wxVERTICAL);
    // The box's contents keep clear of its frame on every side.
    twoFactor->Add(new wxStaticText(box, 1049, "Two Factor Authentication (optional)"), 0,
                   wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(box, 6005, "Password"), 0, wxALIGN_CENTER_VERTICAL);
    auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
    m_password = new CDimEditCtrl(box, 6001, wxTE_PASSWORD);
    passwordRow->Add(m_password, 1);
    // The first picture already follows the stored setting; later ones come from
    // ToggleShowPassword.
    m_showHide = MakeImageButton(box, 10233, wxString(), ShowHideBitmap(m_showPassword.read()),
                                 CString(), true);
    passwordRow->Add(m_showHide, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2);
    grid->Add(passwordRow, 1, wxEXPAND);
    auto* verifyLabel = new wxStaticText(box, 6006, "Verify password");
    grid->Add(verifyLabel, 0, wxALIGN_CENTER_VERTICAL);
    // The confirmation is as wide as the password: the show button's place stays empty.
    auto* verifyRow = new wxBoxSizer(wxHORIZONTAL);
    m_verification = new CDimEditCtrl(box, 6002, wxTE_PASSWORD);
    verifyRow->Add(m_verification, 1);
    // The spacer is the button's width plus the 2 pixels of its left border: a button 24 wide
    // leaves 26. The button must therefore exist before this row is built.
    verifyRow->AddSpacer(m_showHide->GetBestSize().x + 2);
    grid->Add(verifyRow, 1, wxEXPAND);
    twoFactor->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(twoFactor, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* help = MakeImageButton(this, 1014, wxString(), BmpHelp, CString(), true);
    // Use Key and Cancel have no standard ids, so wxDialog does nothing for them by itself; they
    // work only through the handlers bound below. Enter reaches Use Key because it is the default
    // button.
    auto* useKey = MakeImageButton(this, 1008, "&Use Key", BmpOk);
    auto* cancel = MakeImageButton(this, 1019, "&Cancel", BmpCancel);
    useKey->SetDefault();
    buttons->Add(help, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(useKey, 0, wxLEFT, 6);
    buttons->Add(cancel, 0, wxLEFT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    useKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUseKey(); });
    // Cancel takes the same way out as Escape and the close box.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    help->Bind(wxEVT_BUTTON,
               [](wxCommandEvent&) { HelpLauncher().ShowHelpTopic(kKeyFileHelpTopic); });
    m_showHide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowHide(); });

    m_keyEdit->SetDimText("Select a file to use as your key file");
    m_verification->SetDimText("Confirm Password");
    m_password->SetDimText("Password");
    m_hint->SetDimText("Hint");
    // The two fields are hidden rather than left out, because OnUseKey reads them in every mode.
    // Disabling them as well keeps them out of the keyboard's tab order.
    if (!layout.confirmationAndHint) {
        for (wxWindow* w : {(wxWindow*)m_verification, (wxWindow*)m_hint}) {
            w->Disable();
            w->Hide();
        }
        verifyLabel->Hide();
        hintLabel->Hide();
        // The password field gets a minimum width of 200 plus the layout's extra: an extra of 60
        // gives 260.
        m_password->SetMinSize(wxSize(200 + layout.widenPassword, -1));
    }
    m_verification->ShowVirtualKeyboard(true);
    m_password->ShowVirtualKeyboard(true);
    // This comes after the hiding above, since it may enable and show the confirmation again for
    // the mode, and before the fit below, which counts only visible controls.
    ApplyShowPassword(this, m_showPassword, m_password, m_verification, m_mode);
    SetSizerAndFit(top);
    CentreOnParent();
}

// Joins the copies taken by OnUseKey anew at each call. The second password is passed first and
// the key text second; the order is part of the key.
Tresora::Platform::Secret KeyFileDlg::GetKey() const {
    return Tresora::Platform::Secret(ComposeKey(m_passwordText.View(), m_keyText.View()));
}

void KeyFileDlg::OnBrowse() {
    FilePickRequest request;
    request.owner = this;
    request.title = "Select file to use as your Key";
    request.folder = KeyFileStartFolder();
    const std::vector<CString> chosen = PickFiles(request);
    // An empty list means that the user cancelled; the file chosen before, if there was one, stays
    // in place.
    if (chosen.empty()) return;
    Tresora::Platform::WipedText key;
    CString error;
    // On failure neither the key field nor the label has been touched, so the two still describe
    // the same file.
    if (!KeyTextFromFile(chosen.front(), key, error)) {
        Tresora::Platform::ShowPrompt(error, kProductTitle,
                                      Tresora::Platform::PromptIcon::Exclamation);
        return;
    }
    m_keyEdit->SetValue(wxString::FromUTF8(key));
    // The control now has its own text, so this copy is wiped at once instead of living on through
    // the label work.
    key.Wipe();
    const wxString label = wxString::FromUTF8(KeyFileLabel(chosen.front()));
    m_fileLabel->SetLabel(label);
    m_fileLabel->SetToolTip(label);
    // The label's text has changed, so its place in the row is worked out again.
    Layout();
}

// The fields are copied before they are checked, so the check and GetKey work on the same text.
// After a failed check the dialog stays open, and the next press overwrites the copies.
void KeyFileDlg::OnUseKey() {
    m_keyText = SecretFieldText(m_keyEdit->GetTextCtrl());
    m_passwordText = SecretFieldText(m_password->GetTextCtrl());
    m_verificationText = SecretFieldText(m_verification->GetTextCtrl());
    m_hintText = FieldText(m_hint);
    const CheckResult check = CheckUseKey(m_keyText.View(), m_passwordText.View(), m_verificationText.View(),
                                          m_hintText, m_mode);
    // A hint error focuses the hint, and a result without a field moves nothing. Any other field,
    // the confirmation included, leads to the password.
    wxWindow* focus = check.focus == CheckField::Hint ? (wxWindow*)m_hint
                      : check.focus == CheckField::None ? nullptr : (wxWindow*)m_password;
    // Only the request to select a valid file gets the information icon; the other failures are
    // shown as warnings.
    if (!ReportCheck(check, focus, check.message == kSelectValidFileMessage)) return;
    EndWith(wxID_OK);
}

void KeyFileDlg::OnShowHide() {
    ToggleShowPassword(m_showPassword, m_showHide);
    // The toggle changes only the setting and the button; this call masks or reveals the fields to
    // match.
    ApplyShowPassword(this, m_showPassword, m_password, m_verification, m_mode);
}

bool RunKeyFileDialog(wxWindow* parent, int look, Tresora::Platform::Secret& key, CString& hint, int mode) {
    KeyFileDlg dialog(DefaultOwner(parent), look, mode);
    // Any end but OK returns before the out-arguments are written. The dialog lives on the stack,
    // so the key and hint are taken before it is destroyed on return.
    if (dialog.ShowModal() != wxID_OK) return false;
    key = dialog.GetKey();
    hint = dialog.GetHint();
    return true;
}

}  // namespace Tresora::UI
