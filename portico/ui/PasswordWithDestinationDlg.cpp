/*
 * Asks where the result of an operation goes and, if wanted, for the password and hint to use with
 * it. The kind and mode select the wording and the layout; the constructor creates all the
 * controls and then hides those the layout leaves out, so the handlers can use the field pointers
 * without null checks. OnOK and OnKeyFile both need TakeDestination to succeed before they close
 * the dialog. The results wait in m_path, m_passwordText and m_hintText, from which
 * RunDestinationDialog hands them out after OK.
 */
#include "portico/ui/PasswordWithDestinationDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/protect/CredentialCache.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ControlIds.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/WxPrompt.h"
#include "portico/BitmapIds.h"
#include "portico/CredentialsModel.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/KeyFileDlg.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {


// MakeHeader and MakeFields read m_texts, m_layout and m_showPassword, so these must be set in the
// initializer list. In the body, the controls are created first, then hidden by layout, then
// prefilled, and the dialog is fitted last.
PasswordWithDestinationDlg::PasswordWithDestinationDlg(wxWindow* parent, DestinationKind kind,
                                                       Tresora::Security::CredentialCache* cache,
                                                       int mode, bool askPassword,
                                                       const CString& path)
    : PorticoDialog(parent, kProductTitle),
      m_kind(kind),
      m_cache(cache),
      m_mode(mode),
      m_askPassword(askPassword),
      m_texts(DestinationTextsFor(kind, mode, GetDpiClass())),
      m_layout(DestinationLayoutFor(kind, askPassword, mode)),
      m_showPassword(ShowPasswordSetting()),
      m_path(path) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeHeader(), 0, wxALL, 8);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // The labels and the browse button are needed only while the constructor arranges and binds
    // them, so they come back in a struct and are not members.
    const Fields fields = MakeFields();
    top->Add(fields.grid, 0, wxEXPAND | wxALL, 10);
    wxStaticText* passwordLabel = fields.passwordLabel;
    wxStaticText* confirmLabel = fields.confirmLabel;
    wxStaticText* hintLabel = fields.hintLabel;
    wxButton* browse = fields.browse;

    StrengthDisplay strength = MakeStrengthDisplay(this, 1058, 6005, "Password ", 360);
    top->Add(strength.sizer, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto [help, random, keyFile, ok, cancel] =
        AddPasswordButtonRow(this, top, "Create a random password", "Use a keyfile password",
                             wxString::FromUTF8(m_texts.okText), BmpOk);

    help->Bind(wxEVT_BUTTON,
               [this](wxCommandEvent&) { HelpLauncher().ShowHelpTopic(m_texts.helpTopic); });
    random->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FillWithRandomPassword(this, m_password, m_confirmation);
    });
    keyFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnKeyFile(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    m_showHide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowHide(); });

    m_location->SetDimText(m_texts.locationPrompt);
    m_fileName->SetDimText(m_texts.fileNamePrompt);
    m_hint->SetDimText("Optional Hint");
    m_confirmation->SetDimText("Confirm Password");
    m_password->SetDimText("Enter Password");
    m_password->SetFeedbackIndicator2(strength.picture, strength.advice, strength.level);
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);

    // The controls are hidden, not destroyed, because code below and the handlers still use them.
    // Sizers give hidden windows no space, so this has to happen before SetSizerAndFit for the
    // dialog to shrink.
    if (!m_layout.passwordPart) {
        for (wxWindow* w : {(wxWindow*)m_password, (wxWindow*)m_confirmation, (wxWindow*)m_hint,
                            (wxWindow*)m_showHide}) {
            w->Disable();
            w->Hide();
        }
        for (wxWindow* w : {(wxWindow*)keyFile, (wxWindow*)random, (wxWindow*)passwordLabel})
            w->Hide();
    }
    // The hint and the strength display go together with the confirmation. OnOK and OnKeyFile test
    // the same layout flag and then skip the hint length check, since the user could not correct a
    // hidden hint.
    if (!m_layout.confirmation) {
        for (wxWindow* w : {(wxWindow*)m_confirmation, (wxWindow*)m_hint}) {
            w->Disable();
            w->Hide();
        }
        confirmLabel->Hide();
        hintLabel->Hide();
        strength.Show(false);
    }
    // Show can also bring back a window hidden above, so both flags are needed: with passwordPart
    // false and random true, the button must stay hidden.
    random->Show(m_layout.passwordPart && m_layout.random);

    // The null test comes first because the arguments of ShouldPrefillDestination already call
    // into the cache.
    if (m_cache &&
        ShouldPrefillDestination(m_askPassword, true, m_cache->AlwaysPrefill(),
                                 RegistrySettings::Instance().CachePassword.read())) {
        const Tresora::Platform::Secret cached = m_cache->GetPassword();
        // A cached password fills both fields, so the user need not retype it to make the
        // confirmation match. The size is passed along so that the conversion does not depend on a
        // terminator.
        m_confirmation->SetValue(wxString::FromUTF8(cached.c_str(), cached.size()));
        m_password->SetValue(wxString::FromUTF8(cached.c_str(), cached.size()));
        m_hint->SetValue(wxString::FromUTF8(m_cache->GetHint()));
    }
    // RunDestinationDialog passes a starting folder only for SendTo; the other kinds begin with an
    // empty path. With the location already filled in, the password is the next thing to type, so
    // it gets the focus if it is shown.
    if (ShowsInitialFolder(m_path)) {
        m_location->SetValue(wxString::FromUTF8(m_path));
        if (m_layout.passwordPart) m_password->GetTextCtrl()->SetFocus();
    }
    m_password->ShowVirtualKeyboard(true);
    m_confirmation->ShowVirtualKeyboard(true);
    SetSizerAndFit(top);
    CentreOnParent();
}

wxSizer* PasswordWithDestinationDlg::MakeHeader() {
    const int dpiClass = GetDpiClass();
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(new wxStaticBitmap(this, 1035, LoadPorticoBitmap(m_texts.headerBitmap)), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_header = new wxStaticText(this, 1022, wxString::FromUTF8(m_texts.header));
    // The size is in pixels, and a width of 0 lets the font choose its natural width. If no such
    // font can be made, the label keeps its default font.
    wxFont headerFont(wxFontInfo(wxSize(0, HeaderFontHeight(dpiClass))).FaceName("Arial"));
    if (headerFont.IsOk()) m_header->SetFont(headerFont);
    headerRow->Add(m_header, 1, wxALIGN_CENTER_VERTICAL);
    return headerRow;
}

// The grid has two columns and fills row by row, so each label must be added directly before its
// field. Creation order also gives the default tab order, so moving a control here changes
// keyboard navigation.
PasswordWithDestinationDlg::Fields PasswordWithDestinationDlg::MakeFields() {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    wxStaticText* nameLabel = nullptr;
    // Created for every kind, because the constructor sets its dim text and TakeDestination reads
    // it. Without a file name it stays out of the grid, which would otherwise shift the label and
    // field columns.
    m_fileName = new CDimEditCtrl(this, 1051, 0);
    if (m_layout.hasFileName) {
        nameLabel = new wxStaticText(this, 1053, "Filename:");
        grid->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_fileName, 1, wxEXPAND);
    } else {
        m_fileName->Disable();
        m_fileName->Hide();
    }
    // The location label takes id 1053 when there is no file name label, and 1054 when that label
    // already uses 1053.
    grid->Add(new wxStaticText(this, m_layout.hasFileName ? 1054 : 1053, "Location:"), 0,
              wxALIGN_CENTER_VERTICAL);
    auto* locationRow = new wxBoxSizer(wxHORIZONTAL);
    m_location = new CDimEditCtrl(this, IDC_LOCATION, 0);
    m_location->SetMinSize(wxSize(320, -1));
    locationRow->Add(m_location, 1, wxALIGN_CENTER_VERTICAL);
    auto* browse = MakeImageButton(this, 10055, wxString(), BmpBrowse);
    locationRow->Add(browse, 0, wxLEFT, 4);
    grid->Add(locationRow, 1, wxEXPAND);

    auto* passwordLabel = new wxStaticText(this, 1020, "Password");
    grid->Add(passwordLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
    m_password = new CDimEditCtrl(this, 6001, wxTE_PASSWORD);
    passwordRow->Add(m_password, 1, wxALIGN_CENTER_VERTICAL);
    // The first picture comes from the stored setting, the same one ApplyShowPassword later uses
    // for the fields.
    m_showHide = MakeImageButton(this, 10233, wxString(), ShowHideBitmap(m_showPassword.read()),
                                 "Show or hide your password.", true);
    passwordRow->Add(m_showHide, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2);
    grid->Add(passwordRow, 1, wxEXPAND);
    auto* confirmLabel = new wxStaticText(this, 6006, "Verify Password");
    grid->Add(confirmLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_confirmation = new CDimEditCtrl(this, 6002, wxTE_PASSWORD);
    grid->Add(m_confirmation, 1, wxEXPAND);
    auto* hintLabel = new wxStaticText(this, 6007, "Password hint");
    grid->Add(hintLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_hint = new CDimEditCtrl(this, 6003, 0);
    grid->Add(m_hint, 1, wxEXPAND);
    // These pointers carry no ownership: the dialog owns the windows as their parent, and the grid
    // passes to the top sizer when it is added.
    return {grid, passwordLabel, confirmLabel, hintLabel, browse};
}

// m_path is replaced only after the check has passed. Both OnOK and OnKeyFile rely on this call to
// build the final destination from what the fields hold at that moment.
bool PasswordWithDestinationDlg::TakeDestination() {
    const CString location = FieldText(m_location);
    const CString name = FieldText(m_fileName);
    const DestinationCheck check =
        CheckDestination(location, name, m_layout.hasFileName, m_texts.extension);
    if (!check.ok) {
        // The control is chosen here from check.focus, so no CheckField is passed on. A problem
        // that is not about the file name points to the location.
        ReportCheck({false, check.message.c_str(), CheckField::None},
                    check.focus == DestinationField::FileName ? m_fileName : m_location);
        return false;
    }
    m_path = FinishDestination(location, name, m_layout.hasFileName, m_texts.extension);
    return true;
}

// The destination is checked first, so a bad location is reported before any password problem.
// Each failed check leaves the dialog open, and the next OK reads all fields afresh. When no
// password was asked for, m_passwordText and m_hintText are not filled here.
void PasswordWithDestinationDlg::OnOK() {
    if (!TakeDestination()) return;
    if (m_askPassword) {
        m_passwordText = SecretFieldText(m_password->GetTextCtrl());
        m_confirmationText = SecretFieldText(m_confirmation->GetTextCtrl());
        m_hintText = FieldText(m_hint);
        if (!ValidateCredentials(this, m_passwordText.Str(), m_confirmationText.Str(), m_password, m_mode))
            return;
        if (m_layout.confirmation && !ReportCheck(CheckHintLength(m_hintText), m_hint)) return;
    }
    EndWith(wxID_OK);
}

// An accepted key file can finish the whole dialog without a press of OK. The key and hint also go
// into the fields, so if the hint or the destination does not pass, the user can correct that and
// continue with OnOK.
void PasswordWithDestinationDlg::OnKeyFile() {
    Tresora::Platform::Secret key;
    CString keyHint;
    if (RunKeyFileDialog(this, 0, key, keyHint, m_mode)) {
        m_password->SetValue(wxString::FromUTF8(key.c_str(), key.size()));
        m_confirmation->SetValue(wxString::FromUTF8(key.c_str(), key.size()));
        m_hint->SetValue(wxString::FromUTF8(keyHint));
        // Moving empties key, so both fields must be filled before this line.
        m_passwordText = std::move(key);
        m_hintText = keyHint;
        const bool hintFits = !m_layout.confirmation || ReportCheck(CheckHintLength(m_hintText), m_hint);
        // A hint that does not fit stops here before TakeDestination, so the user sees one message
        // at a time.
        if (hintFits && TakeDestination()) EndWith(wxID_OK);
    }
    // Read again after acceptance and cancellation alike, so that the button and both fields
    // follow the setting as it stands after the key file dialog.
    m_showPassword = ShowPasswordSetting();
    UpdateShowHideButton(m_showHide, m_showPassword.read());
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);
}

// The folder chosen goes into the location field, and TakeDestination builds m_path anew from that
// field, so edits made after browsing still count. Cancelling changes nothing.
void PasswordWithDestinationDlg::OnBrowse() {
    CString chosen;
    if (!BrowseForFolder(this, "Choose location", chosen, FieldText(m_location))) return;
    m_path = BrowsedFolder(chosen);
    m_location->SetValue(wxString::FromUTF8(m_path));
}

void PasswordWithDestinationDlg::OnShowHide() {
    // The setting has to be flipped first, because ApplyShowPassword takes the state of the fields
    // from it.
    ToggleShowPassword(m_showPassword, m_showHide);
    ApplyShowPassword(this, m_showPassword, m_password, m_confirmation, m_mode);
}

// For SendTo, path is also an input and gives the starting folder; for the other kinds its old
// value is ignored. password and hint may be null when the caller does not want them.
bool RunDestinationDialog(DestinationKind kind, Tresora::Security::CredentialCache* cache,
                          int mode, bool askPassword, CString& path, Tresora::Platform::Secret* password,
                          CString* hint) {
    PasswordWithDestinationDlg dialog(DefaultOwner(), kind, cache, mode, askPassword,
                                      kind == DestinationKind::SendTo ? path : CString());
    if (dialog.ShowModal() != wxID_OK) return false;
    path = dialog.GetPath();
    if (password) *password = dialog.GetPassword().Clone();
    if (hint) *hint = dialog.GetHint();
    return true;
}

}  // namespace Tresora::UI
