/*
 * Holds what the password dialogs share: a base dialog whose Escape key and close box reach one
 * virtual cancel handler, factories for buttons, header rows and the strength group, and helpers
 * that apply the stored show/hide setting. The factories create child windows, which their
 * wxWidgets parents own, and hand back plain pointers. Showing or hiding a password takes two
 * calls: ToggleShowPassword changes the setting and the button, then ApplyShowPassword carries the
 * setting to the fields. ReportCheck turns a failed check into a message box and a focus move, so
 * that a handler can simply stop on false.
 */
#include "portico/ui/DialogCommon.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/ui/ControlIds.h"
#include "core/ui/DialogHelpers.h"
#include "portico/CredentialsModel.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"
#include "portico/BitmapIds.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/PasswordGeneratorDlg.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {

using Tresora::Platform::PromptIcon;

wxWindow* DefaultOwner(wxWindow* parent) {
    if (parent) return parent;
    // The active window may be a control inside a dialog; its top-level window is taken so that
    // the new dialog is owned by a whole window.
    if (wxWindow* active = wxGetActiveWindow()) return wxGetTopLevelParent(active);
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

PorticoDialog::PorticoDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    SetBackgroundColour(*wxWHITE);
    // The close event is not skipped, so the default close handling does not run as well. The
    // virtual call is made when the event arrives, so an override in a derived dialog is the one
    // that runs.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelRequest(); });
    // The character hook sees a key before the focused control does. Every key but Escape has to
    // be skipped, or typing would never reach the text fields.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            OnCancelRequest();
        else
            e.Skip();
    });
}

void PorticoDialog::OnCancelRequest() { EndWith(wxID_CANCEL); }

void PorticoDialog::EndWith(int code) { EndDialogWith(this, code); }

wxButton* MakeImageButton(wxWindow* parent, int id, const wxString& label, int bitmapId,
                          const CString& tooltip, bool borderless) {
    // Without a label the button shrinks to its picture; otherwise it would keep the platform's
    // usual minimum button width.
    auto* button = new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize,
                                (label.empty() ? wxBU_EXACTFIT : 0) | (borderless ? wxBORDER_NONE : 0));
    wxBitmap picture = LoadPorticoBitmap(bitmapId);
    // A picture that fails to load leaves a working button with its text alone.
    if (picture.IsOk()) button->SetBitmap(picture);
    button->SetCursor(wxCursor(wxCURSOR_HAND));
    if (!tooltip.empty()) SetTitledToolTip(button, tooltip);
    return button;
}

// No handlers are bound here; the dialog binds them through the returned row. OK and Cancel carry
// standard ids, so if left unbound they fall to wxDialog's own handling, which ends the dialog
// without calling OnCancelRequest.
PasswordButtonRow AddPasswordButtonRow(wxWindow* parent, wxSizer* top, const CString& randomTip,
                                       const CString& keyFileTip, const wxString& okText, int okBitmapId) {
    PasswordButtonRow row;
    row.help = MakeImageButton(parent, 1014, wxString(), BmpHelp, "View help file", true);
    row.random = MakeImageButton(parent, IDC_RANDOM, "&Random", BmpRandom, randomTip);
    row.keyFile = MakeImageButton(parent, 6004, "&Keyfile", BmpKeyFile, keyFileTip);
    row.ok = MakeImageButton(parent, wxID_OK, okText, okBitmapId);
    row.cancel = MakeImageButton(parent, wxID_CANCEL, "&Cancel", BmpCancel);
    row.ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(row.help, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    for (wxButton* b : {row.random, row.keyFile, row.ok, row.cancel}) buttons->Add(b, 0, wxLEFT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    return row;
}

void SetTitledToolTip(wxWindow* window, const CString& tip) {
    window->SetToolTip(wxString::FromUTF8(tip));
    SetToolTipTitle(window, 1, kProductTitle);
}

wxSizer* MakeHeaderRow(wxWindow* parent, int bitmapId, const wxString& title,
                       wxStaticBitmap** picture, wxStaticText** text) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxBitmap bitmap = bitmapId ? LoadPorticoBitmap(bitmapId) : wxBitmap();
    // The picture control is created even without a picture, on a 1 by 1 bitmap, so that the
    // pointer given back is not null. Hidden, it takes no room in the row, and its 8 pixel gap
    // goes with it.
    auto* image = new wxStaticBitmap(parent, wxID_ANY, bitmap.IsOk() ? bitmap : wxBitmap(1, 1));
    image->Show(bitmap.IsOk());
    row->Add(image, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* label = new wxStaticText(parent, wxID_ANY, title);
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL);
    if (picture) *picture = image;
    if (text) *text = label;
    return row;
}

// Neither call lays the owner out again, so the room of the group is freed or claimed only at the
// owner's next layout.
void StrengthDisplay::Show(bool show) {
    frame->Show(show);
    sizer->ShowItems(show);
}

StrengthDisplay MakeStrengthDisplay(wxWindow* parent, int pictureId, int levelId,
                                    const char* levelText, int wrap) {
    auto* box = new wxStaticBox(parent, 1056, "Password Strength");
    auto* sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    // The controls are children of the static box, not of the dialog, so they follow the box when
    // it is hidden or disabled.
    auto* picture = new wxStaticBitmap(box, pictureId, LoadPorticoBitmap(BmpStrengthNone));
    sizer->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* level = new wxStaticText(box, levelId, levelText);
    // The height is in pixels; a width of 0 lets the system choose the width that suits it. If the
    // font cannot be made, the label keeps its default one.
    wxFont font(wxFontInfo(wxSize(0, HeaderFontHeight(GetDpiClass()))).FaceName("Arial"));
    if (font.IsOk()) level->SetFont(font);
    auto* advice = new wxStaticText(
        box, 1055,
        "Your password is very short. The longer the password is the more secure it will be");
    advice->Wrap(wrap);
    texts->Add(level, 0, wxBOTTOM, 2);
    texts->Add(advice, 0);
    sizer->Add(texts, 1, wxALL, 4);
    return {sizer, box, picture, level, advice};
}

CString FieldText(const wxTextCtrl* field) {
    return CString(Tresora::UI::SecretFieldText(field).View());
}

CString FieldText(const CDimEditCtrl* field) { return FieldText(field->GetTextCtrl()); }

CRegDWORD ShowPasswordSetting() {
    return CRegDWORD("Software\\Tresora2Pro\\ShowPassword", 0, 1, HKEY_CURRENT_USER);
}

bool ReportCheck(const CheckResult& result, wxWindow* focusWindow, bool information) {
    if (result.ok) return true;
    Tresora::Platform::ShowPrompt(result.message, kProductTitle,
                                  information ? PromptIcon::Information : PromptIcon::Exclamation);
    if (focusWindow) {
        // A CDimEditCtrl wraps a text control; the focus goes to that inner control so that the
        // user can type at once.
        if (auto* edit = dynamic_cast<CDimEditCtrl*>(focusWindow))
            edit->GetTextCtrl()->SetFocus();
        else
            focusWindow->SetFocus();
    }
    return false;
}

bool ValidateCredentials(wxWindow*, const CString& password, const CString& confirmation,
                         wxWindow* passwordEdit, int mode) {
    // Whichever rule fails, the focus goes to the password field, also when the confirmation is
    // the one to correct.
    return ReportCheck(ValidateCredentialsText(password, confirmation, mode), passwordEdit);
}

// Either field and the owner may be null; the parts that need them are then skipped.
void ApplyShowPassword(wxWindow* owner, CRegDWORD& showPassword, CDimEditCtrl* password,
                       CDimEditCtrl* confirmation, int mode) {
    const ShowPasswordEffect effect = ShowPasswordRule(showPassword.read(), mode);
    if (password) password->SetMasked(effect.masked);
    if (confirmation) confirmation->SetMasked(effect.masked);
    // This branch only brings the confirmation back and has no counterpart that hides it. The
    // label is found by its id among the owner's descendants, so it may sit inside a group box.
    // The new layout is needed because sizers give hidden windows no room.
    if (effect.revealConfirmation) {
        if (confirmation) {
            confirmation->Enable();
            confirmation->Show();
        }
        if (wxWindow* label = owner ? owner->FindWindow(6006) : nullptr) label->Show();
        if (owner) owner->Layout();
    }
}

void ToggleShowPassword(CRegDWORD& showPassword, wxButton* button) {
    showPassword = ToggledShowPassword(showPassword.read());
    // The setting is read again after the write, so the picture shows what is really stored.
    UpdateShowHideButton(button, showPassword.read());
}

bool FillWithRandomPassword(wxWindow* owner, CDimEditCtrl* password, CDimEditCtrl* confirmation) {
    Tresora::Platform::Secret generated;
    // Cancelling leaves both fields as they were. Unlike in ApplyShowPassword, neither field may
    // be null here, as both are filled to make the confirmation match.
    if (!RunPasswordGenerator(owner, generated, false)) return false;
    password->SetValue(wxString::FromUTF8(generated.c_str(), generated.size()));
    confirmation->SetValue(wxString::FromUTF8(generated.c_str(), generated.size()));
    return true;
}

void UpdateShowHideButton(wxButton* button, unsigned long showPassword) {
    wxBitmap picture = LoadPorticoBitmap(ShowHideBitmap(showPassword));
    // When the picture cannot be loaded, the button keeps the one it has.
    if (picture.IsOk()) button->SetBitmap(picture);
}

}  // namespace Tresora::UI
