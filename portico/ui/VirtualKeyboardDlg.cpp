/*
 * Shows an on-screen keyboard whose keys edit a password field that can also be typed into
 * directly. The field's control holds the working text: the key and space handlers read it,
 * compute the new text and write it back. Changes to the text come back as events that refresh the
 * strength bar and its label. The caller's text only seeds the field, and OK replaces it once the
 * field is accepted; until then the result is still the initial text.
 */
#include "portico/ui/VirtualKeyboardDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/model/PasswordStrength.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"
#include "portico/BitmapIds.h"
#include "portico/KeyboardModel.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/CXGradientZoneBar.h"

namespace Tresora::UI {

// Creates the controls, then fills them, then places the window. Each stage relies on the one
// before: the captions need the buttons, and the placing needs the size fitted by the sizer.
VirtualKeyboardDlg::VirtualKeyboardDlg(wxWindow* parent, const CString& initial, int x, int y,
                                       bool limitToResultBuffer)
    : PorticoDialog(parent, kProductTitle), m_text(initial), m_limit(limitToResultBuffer) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Numbers the keys straight through all four rows, so the sum of kKeyboardRows must not exceed
    // the 47 slots of m_keys. The same number gives the window id and the argument of OnKey.
    int index = 0;
    for (int row = 0; row < 4; ++row) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        // Half a key's width of 36, which staggers this row.
        if (row == 2) line->AddSpacer(18);
        if (row == 3) {
            auto* shift = new wxButton(this, kLeftShiftId, "Shift");
            shift->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShift(); });
            line->Add(shift, 0, wxRIGHT, 2);
        }
        for (int k = 0; k < kKeyboardRows[row]; ++k, ++index) {
            auto* key = new wxButton(this, kFirstKeyId + index, "", wxDefaultPosition,
                                     wxSize(36, 32), wxBU_EXACTFIT);
            key->SetBackgroundColour(*wxWHITE);
            const int i = index;
            key->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnKey(i); });
            m_keys[size_t(index)] = key;
            line->Add(key, 0, wxRIGHT, 2);
        }
        if (row == 3) {
            auto* shift = new wxButton(this, kRightShiftId, "Shift");
            shift->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShift(); });
            line->Add(shift, 0);
        }
        top->Add(line, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    }
    auto* space = new wxButton(this, kSpaceBarId, "", wxDefaultPosition, wxSize(260, 32));
    space->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSpace(); });
    top->Add(space, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 4);

    m_level = new wxStaticText(this, 6005, "Password ");
    top->Add(m_level, 0, wxLEFT | wxTOP, 10);
    m_edit = new CDimEditCtrl(this, kKeyboardEditId, wxTE_PASSWORD);
    top->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_bar = new CXGradientZoneBar;
    m_bar->Create(this, 9908, wxDefaultPosition, wxSize(-1, 14));
    m_bar->SetZones({{0xE51400, 0xE51400, 100}});
    m_bar->SetPos(0);
    m_bar->SetTextColour(0x000000);
    m_bar->SetFontByName("Times New Roman", 8);
    m_bar->SetTickColour(0x336666);
    m_bar->SetTicks(CXGradientZoneBar::TicksNone, 1);
    top->Add(m_bar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_showCheck = new wxCheckBox(this, kShowPasswordCheckId, "Show Password");
    m_showCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowPassword(); });
    top->Add(m_showCheck, 0, wxLEFT | wxTOP, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = MakeImageButton(this, wxID_OK, "&OK", BmpOk);
    auto* cancel = MakeImageButton(this, wxID_CANCEL, "&Cancel", BmpCancel);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    SetKeyCaptions();
    m_edit->SetDimText("Enter Password");
    // Bound before the field is filled, so that a text event raised by SetValue already rates the
    // initial text.
    m_edit->GetTextCtrl()->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        OnTextUpdate();
        e.Skip();
    });
    m_edit->SetValue(wxString::FromUTF8(m_text.c_str(), m_text.size()));
    CRegDWORD setting = ShowPasswordSetting();
    m_showPassword = setting.read() != 0;
    // Setting the box from code raises no checkbox event, so OnShowPassword does not run here and
    // the stored setting stays as read.
    m_showCheck->SetValue(m_showPassword);
    m_edit->SetMasked(!m_showPassword);
    // Only the pair -1, -1 centres the window; x = -1 with y = 200 is taken as a real position.
    if (x == -1 && y == -1) {
        CentreOnScreen();
    } else {
        int display = wxDisplay::GetFromPoint(wxPoint(x, y));
        // A point on no display falls back to the first one, since wxNOT_FOUND is -1 and no valid
        // index.
        if (display == wxNOT_FOUND) display = 0;
        const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
        const wxSize size = GetSize();
        const ScreenRect place =
            KeepInside(x, y, size.x, size.y, {area.x, area.y, area.width, area.height});
        Move(place.x, place.y);
    }
    m_edit->GetTextCtrl()->SetFocus();
}

void VirtualKeyboardDlg::SetKeyCaptions() {
    for (int i = 0; i < kKeyboardKeyCount; ++i)
        m_keys[size_t(i)]->SetLabel(wxString::FromUTF8(KeyCaption(i, m_shift)));
}

// Replaces the whole text instead of sending a key stroke, and leaves the field alone when the key
// changed nothing, which avoids a needless update.
void VirtualKeyboardDlg::OnKey(int index) {
    const Tresora::Platform::Secret text = SecretFieldText(m_edit->GetTextCtrl());
    const Tresora::Platform::Secret after(AfterKey(text.View(), index, m_shift));
    if (!(after == text)) m_edit->SetValue(wxString::FromUTF8(after.c_str(), after.size()));
}

// Shift latches: typing a key does not release it, and both Shift buttons flip the same state.
void VirtualKeyboardDlg::OnShift() {
    m_shift = !m_shift;
    SetKeyCaptions();
}

void VirtualKeyboardDlg::OnSpace() {
    const Tresora::Platform::Secret after(AfterSpace(SecretFieldText(m_edit->GetTextCtrl()).View()));
    m_edit->SetValue(wxString::FromUTF8(after.c_str(), after.size()));
}

void VirtualKeyboardDlg::OnShowPassword() {
    m_showPassword = !m_showPassword;
    m_edit->SetMasked(!m_showPassword);
    CRegDWORD setting = ShowPasswordSetting();
    setting = ToggledShowPassword(setting.read());
}

void VirtualKeyboardDlg::OnTextUpdate() {
    const PasswordRating rating = RatePassword(SecretFieldText(m_edit->GetTextCtrl()).View());
    m_bar->ShowStrengthLevel(rating.level);
    m_level->SetLabel(wxString("Password : ") + rating.label);
}

void VirtualKeyboardDlg::OnOk() {
    Tresora::Platform::Secret text = SecretFieldText(m_edit->GetTextCtrl());
    // A refused text leaves m_text as it was and the dialog open, so the user can shorten it and
    // press OK again.
    if (m_limit && !KeyboardResultFits(text.View())) {
        ReportCheck({false, kKeyboardTooLongMessage, CheckField::Password}, m_edit);
        return;
    }
    m_text = std::move(text);
    EndWith(wxID_OK);
}

}  // namespace Tresora::UI
