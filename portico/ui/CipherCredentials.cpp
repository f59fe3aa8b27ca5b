/*
 * Asks for a password, its confirmation and a hint in a modal dialog whose visible parts depend on
 * the mode. The constructor builds all the controls, hides what the layout does not want and may
 * fill the fields from the credential cache. OnOK copies the fields into members, checks them and
 * closes the dialog only if they pass. TakeResult reads those members and not the controls, so it
 * has something to return only after OnOK has run. RunCredentialsDialog wraps the whole sequence
 * for callers.
 */
#include "portico/ui/CipherCredentials.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/protect/CredentialCache.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ControlIds.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/WxPrompt.h"
#include "portico/BitmapIds.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/PasswordGeneratorDlg.h"
#include "portico/ui/KeyFileDlg.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {


// The layout is chosen once from the mode and the DPI class, and it drives the texts, bitmaps and
// visibility below. The cache may be null, which means no prefill.
CipherCredentials::CipherCredentials(wxWindow* parent,
                                     Tresora::Security::CredentialCache* cache, int mode,
                                     int look)
    : PorticoDialog(parent, kProductTitle),
      m_cache(cache),
      m_mode(mode),
      m_look(look),
      m_layout(CredentialsLayoutFor(mode, GetDpiClass())),
      m_showPassword(ShowPasswordSetting()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeHeaderRow(this, m_layout.headerBitmap, m_layout.title), 0, wxALL, 5);

    // Three columns, so the three fields and their keyboard buttons line up and the show/hide
    // button stands beside the password alone.
    auto* grid = new wxFlexGridSizer(3, 6, 2);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Password"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_password = new CDimEditCtrl(this, 6001, wxTE_PASSWORD);
    m_password->SetMinSize(wxSize(260, -1));
    grid->Add(m_password, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    m_showHide = MakeImageButton(this, 10233, wxString(), ShowHideBitmap(m_showPassword.read()),
                                 "Show or hide your password.", true);
    grid->Add(m_showHide, 0, wxALIGN_CENTER_VERTICAL);
    auto* confirmLabel = new wxStaticText(this, 6006, "Verify Password");
    grid->Add(confirmLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_confirmation = new CDimEditCtrl(this, 6002, wxTE_PASSWORD);
    grid->Add(m_confirmation, 1, wxEXPAND);
    // Fills the third column of this row; without it the hint label would land here and shift the
    // cells after it.
    grid->AddSpacer(0);
    auto* hintLabel = new wxStaticText(this, 6007, "Password hint");
    grid->Add(hintLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_hint = new CDimEditCtrl(this, 6003, 0);
    grid->Add(m_hint, 1, wxEXPAND);
    grid->AddSpacer(0);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    StrengthDisplay strength = MakeStrengthDisplay(this, 1054, 6005, "Password ", 320);
    top->Add(strength.sizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    // The names are bound by position, so their order must match what AddPasswordButtonRow
    // returns.
    auto [help, random, keyFile, ok, cancel] =
        AddPasswordButtonRow(this, top, "Create and use a random password", "Use a keyfile password",
                             wxString::FromUTF8(m_layout.okText), m_layout.okBitmap);

    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); });
    random->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRandom(); });
    keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    m_showHide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowHide(); });

    // The confirmation and hint controls still exist in this mode, so code that sets or reads them
    // needs no null checks. Hidden items take no room in the sizer, and the password field widens
    // from 260 to 360.
    if (m_layout.passwordOnly) {
        for (wxWindow* w : {(wxWindow*)m_confirmation, (wxWindow*)m_hint}) {
            w->Disable();
            w->Hide();
        }
        confirmLabel->Hide();
        hintLabel->Hide();
        m_password->SetMinSize(wxSize(360, -1));
    }
    strength.Show(m_layout.strengthShown);
    random->Show(m_layout.randomShown);

    m_hint->SetDimText("Optional Hint");
    m_confirmation->SetDimText("Confirm Password");
    m_password->SetDimText("Enter Password");
    // Connected before the prefill below, so that a cached password is rated as soon as it is set.
    if (m_layout.rateStrength)
        m_password->SetFeedbackIndicator2(strength.picture, strength.advice, strength.level);

    // The null test comes first because the arguments of ShouldPrefill already call into the
    // cache.
    if (m_cache &&
        ShouldPrefill(m_cache->HasPassword(), m_cache->AlwaysPrefill(),
                      RegistrySettings::Instance().CachePassword.read())) {
        const Tresora::Platform::Secret cached = m_cache->GetPassword();
        m_password->SetValue(wxString::FromUTF8(cached.c_str(), cached.size()));
        // The confirmation gets the cached password too, so the user can accept it without typing
        // it again.
        m_confirmation->SetValue(wxString::FromUTF8(cached.c_str(), cached.size()));
        m_hint->SetValue(wxString::FromUTF8(m_cache->GetHint()));
    }
    // The keyboard buttons start hidden, and the hint field's stays so. They are shown before the
    // dialog is fitted, so that its size allows for them.
    m_password->ShowVirtualKeyboard(true);
    m_confirmation->ShowVirtualKeyboard(true);
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);
    // Fitting comes after all the showing and hiding, so the window is sized for what is visible
    // in this mode.
    SetSizerAndFit(top);
    CentreOnParent();
    m_password->GetTextCtrl()->SetFocus();
}

// Both outputs are written even when the final check fails, so a caller may use them only if this
// returns true. A cancelled dialog leaves them untouched.
bool CipherCredentials::TakeResult(Tresora::Platform::Secret& password, CString& hint) {
    if (m_cancelled) return false;
    hint = m_hintText;
    // The clone leaves m_passwordText in place for the check on the next line.
    password = m_passwordText.Clone();
    return ValidateCredentialsText(m_passwordText.View(), m_confirmationText.View(), m_mode).ok;
}

void CipherCredentials::OnOK() {
    // The texts are stored before they are checked. If a check fails the dialog stays open, and
    // the next OK overwrites them.
    m_passwordText = SecretFieldText(m_password->GetTextCtrl());
    m_confirmationText = SecretFieldText(m_confirmation->GetTextCtrl());
    m_hintText = FieldText(m_hint);
    if (!ValidateCredentials(this, m_passwordText.Str(), m_confirmationText.Str(), m_password, m_mode)) return;
    // The hint is checked only in modes that ask for one.
    if (!IsPasswordOnlyMode(m_mode) && !ReportCheck(CheckHintLength(m_hintText), m_hint)) return;
    m_cancelled = false;
    EndWith(wxID_OK);
}

void CipherCredentials::OnCancelRequest() {
    // An earlier OK that failed its checks may have left texts in the members; this flag makes
    // TakeResult refuse them.
    m_cancelled = true;
    EndWith(wxID_CANCEL);
}

void CipherCredentials::OnKeyFile() {
    Tresora::Platform::Secret key;
    CString keyHint;
    // An accepted key file fills all three fields and goes straight to OnOK, so no extra click is
    // needed. If the checks fail there, the dialog stays open with the fields filled.
    if (RunKeyFileDialog(this, m_look, key, keyHint, m_mode)) {
        m_password->SetValue(wxString::FromUTF8(key.c_str(), key.size()));
        m_confirmation->SetValue(wxString::FromUTF8(key.c_str(), key.size()));
        m_hint->SetValue(wxString::FromUTF8(keyHint));
        OnOK();
    }
    // Runs after a cancelled key file dialog too. It is also fine after OnOK has closed the
    // dialog, since ending a modal loop does not destroy the window.
    RefreshShowPassword();
}

void CipherCredentials::RefreshShowPassword() {
    // The setting is read again first, so the button picture and the masking below both follow the
    // same fresh value.
    m_showPassword = ShowPasswordSetting();
    UpdateShowHideButton(m_showHide, m_showPassword.read());
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);
}

void CipherCredentials::OnRandom() {
    // OnOK is not called here, unlike after a key file, so the user still has to accept the
    // generated password.
    FillWithRandomPassword(this, m_password, m_confirmation);
}

void CipherCredentials::OnShowHide() {
    // The toggle comes first because ApplyShowPassword works from the new value.
    ToggleShowPassword(m_showPassword, m_showHide);
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);
}

void CipherCredentials::OnHelp() {
    // A negative topic means this mode has no help page, and the button then does nothing.
    if (m_layout.helpTopic >= 0) HelpLauncher().ShowHelpTopic(m_layout.helpTopic);
}

bool RunCredentialsDialog(wxWindow* owner, Tresora::Security::CredentialCache* cache, int mode,
                          int look, Tresora::Platform::Secret& password, CString& hint) {
    CipherCredentials dialog(owner, cache, mode, look);
    // Results go into locals first because TakeResult can fill its outputs and still return false.
    // The caller's password and hint therefore change only on success.
    Tresora::Platform::Secret acceptedPassword;
    CString acceptedHint;
    // TakeResult is called only after the dialog ended with OK.
    const bool ok = dialog.ShowModal() == wxID_OK && dialog.TakeResult(acceptedPassword, acceptedHint);
    if (ok) {
        password = std::move(acceptedPassword);
        hint = acceptedHint;
    }
    return ok;
}

}  // namespace Tresora::UI
