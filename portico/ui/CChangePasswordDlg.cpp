/*
 * Runs the modal dialog that asks for the current password, a new one with its confirmation, and a
 * hint. The constructor builds the fields and binds the buttons; key files and the generator fill
 * the fields, and OnOK copies the fields into members and checks them before it closes the dialog.
 * RunChangePasswordDialog then fetches those members through TakeResult and passes them to its
 * caller only on success. The show/hide setting is shared with the key file dialog, so it is
 * applied again after that dialog closes.
 */
#include "portico/ui/CChangePasswordDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/ui/ControlIds.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/WxPrompt.h"
#include "portico/BitmapIds.h"
#include "portico/ChangePasswordModel.h"
#include "portico/CredentialsModel.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/KeyFileDlg.h"
#include "portico/ui/PasswordGeneratorDlg.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {


CChangePasswordDlg::CChangePasswordDlg(wxWindow* parent, int change, int look)
    : PorticoDialog(parent, kProductTitle),
      m_change(change),
      m_look(look),
      m_showPassword(ShowPasswordSetting()) {
    const int dpiClass = GetDpiClass();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(new wxStaticBitmap(this, 1035,
                                      LoadPorticoBitmap(ChangePasswordHeaderBitmap(dpiClass))),
                   0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_header = new wxStaticText(this, 1022, wxString::FromUTF8(ChangePasswordHeader(change)));
    wxFont headerFont(wxFontInfo(wxSize(0, HeaderFontHeight(dpiClass))).FaceName("Arial"));
    // When no Arial font can be made, the label keeps its default font.
    if (headerFont.IsOk()) m_header->SetFont(headerFont);
    headerRow->Add(m_header, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(headerRow, 0, wxALL, 8);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Only the field column takes up extra width; the labels keep theirs.
    grid->AddGrowableCol(1);
    // Adds one line to the grid: the label, then the field with an optional button at its right.
    // extra is null for a line without a button.
    auto addRow = [&](int labelId, const char* label, wxWindow* field, wxWindow* extra) {
        grid->Add(new wxStaticText(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        if (extra) row->Add(extra, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2);
        grid->Add(row, 1, wxEXPAND);
    };
    // The Tab key follows the order in which controls are created, so the fields and their buttons
    // are made from top to bottom.
    m_current = new CDimEditCtrl(this, 11175, wxTE_PASSWORD);
    m_current->SetMinSize(wxSize(280, -1));
    auto* currentKey = MakeImageButton(this, 6010, wxString(), BmpKeyFile,
                                       "Use a keyfile password", true);
    addRow(11187, "Old Password", m_current, currentKey);
    m_new = new CDimEditCtrl(this, 6001, wxTE_PASSWORD);
    m_showHide = MakeImageButton(this, 10233, wxString(), ShowHideBitmap(m_showPassword.read()),
                                 "Show or hide your password.", true);
    addRow(1020, "New password", m_new, m_showHide);
    m_confirmation = new CDimEditCtrl(this, 6002, wxTE_PASSWORD);
    addRow(6008, "Verify new password", m_confirmation, nullptr);
    m_hint = new CDimEditCtrl(this, 6003, 0);
    addRow(6009, "Password hint", m_hint, nullptr);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    StrengthDisplay strength = MakeStrengthDisplay(this, 1058, 6007, "Enter a password", 340);
    top->Add(strength.sizer, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The names bind by position and must keep the order in which AddPasswordButtonRow returns the
    // buttons.
    auto [help, random, keyFile, ok, cancel] =
        AddPasswordButtonRow(this, top, "Create a random password", "Use a keyfile to create your new password",
                             "&Change", BmpOkEncrypt);

    help->Bind(wxEVT_BUTTON,
               [](wxCommandEvent&) { HelpLauncher().ShowHelpTopic(kChangePasswordHelpTopic); });
    random->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRandom(); });
    keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(false); });
    currentKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(true); });
    // The dialog closes from OnOK only when its checks pass; a failed one leaves it open with the
    // entered texts.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    m_showHide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowHide(); });

    m_hint->SetDimText("Optional password hint");
    m_new->SetDimText("New password");
    m_confirmation->SetDimText("Confirm password");
    m_current->SetDimText("Current password");
    for (CDimEditCtrl* e : {m_new, m_confirmation, m_current}) e->ShowVirtualKeyboard(true);
    // Only the new password drives the strength display; the current one and the confirmation are
    // not rated.
    m_new->SetFeedbackIndicator2(strength.picture, strength.advice, strength.level);
    // Done before the sizer fits the dialog, so the size is worked out from the fields as the
    // setting leaves them.
    ApplyShowPasswordToAll();
    SetSizerAndFit(top);
    CentreOnParent();
    m_current->GetTextCtrl()->SetFocus();
}

void CChangePasswordDlg::ApplyShowPasswordToAll() {
    // Mode 0: when masking, the confirmation is always shown.
    ApplyShowPassword(this, m_showPassword, m_new, m_confirmation, 0);
    // The current password has no confirmation field, hence the null.
    ApplyShowPassword(this, m_showPassword, m_current, nullptr, 0);
}

// Hands out the texts that OnOK stored, not the live fields. The arguments are written before the
// last check, so they can be changed even when this returns false; RunChangePasswordDialog
// therefore passes locals.
bool CChangePasswordDlg::TakeResult(Tresora::Platform::Secret& newPassword, CString& hint,
                                    Tresora::Platform::Secret& currentPassword) {
    if (m_cancelled) return false;
    hint = m_hintText;
    newPassword = m_newText.Clone();
    currentPassword = m_currentText.Clone();
    // The same check as in OnOK, run again on the stored texts, so that the dialog's return code
    // alone does not make a result.
    return CheckPasswordChange(m_newText.View(), m_confirmationText.View(), m_currentText.View()).ok;
}

void CChangePasswordDlg::OnOK() {
    m_newText = SecretFieldText(m_new->GetTextCtrl());
    m_confirmationText = SecretFieldText(m_confirmation->GetTextCtrl());
    m_currentText = SecretFieldText(m_current->GetTextCtrl());
    m_hintText = FieldText(m_hint);
    const CheckResult check = CheckPasswordChange(m_newText.View(), m_confirmationText.View(), m_currentText.View());
    // A new password that is too short and one that differs from its confirmation both point to
    // the new password field; only a bad current password points to m_current.
    if (!ReportCheck(check, check.focus == CheckField::Current ? m_current : m_new)) return;
    // The hint is looked at only after the passwords have passed, so one warning is shown at a
    // time.
    if (!ReportCheck(CheckHintLength(m_hintText), m_hint)) return;
    // Cleared only here, after both checks, because TakeResult refuses to give anything while it
    // is set.
    m_cancelled = false;
    EndWith(wxID_OK);
}

void CChangePasswordDlg::OnCancelRequest() {
    m_cancelled = true;
    EndWith(wxID_CANCEL);
}

// Fills fields from a key file: for the current password just that field, for the new one also the
// confirmation and the hint. A cancelled key file dialog leaves all the fields as they were.
void CChangePasswordDlg::OnKeyFile(bool current) {
    Tresora::Platform::Secret key;
    CString keyHint;
    const int mode = current ? kCurrentPasswordKeyFileMode : kNewPasswordKeyFileMode;
    if (RunKeyFileDialog(this, m_look, key, keyHint, mode)) {
        const wxString text = wxString::FromUTF8(key.c_str(), key.size());
        if (current) {
            m_current->SetValue(text);
        } else {
            m_new->SetValue(text);
            // The same text goes into both fields, so the comparison in OnOK passes without the
            // user typing the key again.
            m_confirmation->SetValue(text);
            m_hint->SetValue(kCreatedFromFileHint);
        }
    }
    // Done after OK and Cancel alike: the setting may have changed while the key file dialog was
    // open, and the button picture and all the fields must follow it.
    m_showPassword = ShowPasswordSetting();
    UpdateShowHideButton(m_showHide, m_showPassword.read());
    ApplyShowPasswordToAll();
}

// The new password and its confirmation are filled together; the hint is not passed and keeps its
// text.
void CChangePasswordDlg::OnRandom() {
    FillWithRandomPassword(this, m_new, m_confirmation);
}

void CChangePasswordDlg::OnShowHide() {
    ToggleShowPassword(m_showPassword, m_showHide);
    ApplyShowPasswordToAll();
}

// Shows the dialog and waits for it to end. The caller's three arguments are written together on
// success and are otherwise untouched.
bool RunChangePasswordDialog(wxWindow* owner, int change, int look, Tresora::Platform::Secret& newPassword,
                             CString& hint, Tresora::Platform::Secret& currentPassword) {
    CChangePasswordDlg dialog(owner, change, look);
    Tresora::Platform::Secret n, c;
    CString h;
    // TakeResult is asked only after wxID_OK, and its false also counts as a cancel.
    const bool ok = dialog.ShowModal() == wxID_OK && dialog.TakeResult(n, h, c);
    if (ok) {
        newPassword = std::move(n);
        hint = h;
        currentPassword = std::move(c);
    }
    return ok;
}

}  // namespace Tresora::UI
