/*
 * Edits the auto-timeout switch and its minutes. The constructor loads both settings and ties the
 * edit field, the arrows and the check box together by events. OnSave passes the box and the typed
 * text to SaveTimeoutSettings, which accepts or refuses them; nothing is stored while the user is
 * still editing.
 */
#include "app/accounts/ui/TimeoutSettingsDlg.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/accounts/FirstUserModel.h"
#include "app/accounts/ui/AccountUi.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"

namespace Tresora::UI {

namespace A = Tresora::Accounts;

TimeoutSettingsDlg::TimeoutSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kProductTitle) {
    SetBackgroundColour(*wxWHITE);
    auto& settings = RegistrySettings::Instance();
    const unsigned long minutes = settings.timeouttime;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticBitmap(this, 1059, AccountBitmap("picture-timeout.png")), 0, wxRIGHT, 12);
    auto* explanation = new wxStaticText(this, 1051, Wx(A::TimeoutExplanation(minutes)));
    wxFont font;
    if (CreateDpiScaledFont(font, 15)) explanation->SetFont(font);
    explanation->Wrap(400);
    head->Add(explanation, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(head, 0, wxALL, 14);

    auto* wait = new wxStaticBoxSizer(wxHORIZONTAL, this, "");
    wait->Add(new wxStaticText(wait->GetStaticBox(), wxID_ANY, "Wait"), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 6);
    // The validator has no variable to fill; it only keeps characters other than digits from being
    // typed.
    m_minutes = new wxTextCtrl(wait->GetStaticBox(), 1019, wxString::Format("%d", int(minutes)),
                               wxDefaultPosition, wxSize(70, -1), 0,
                               wxTextValidator(wxFILTER_DIGITS));
    // Four digits allow up to 9999, which is more than the arrows' upper end of 4000.
    m_minutes->SetMaxLength(4);
    wait->Add(m_minutes, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 6);
    m_spin = new wxSpinButton(wait->GetStaticBox(), 1046, wxDefaultPosition, wxDefaultSize,
                              wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_spin->SetRange(1, 4000);
    // Only the arrows' start is brought into 1 to 4000; the edit shows the stored number. With 0
    // stored the edit shows 0 and the arrows stand at 1; with 9000 they stand at 4000.
    m_spin->SetValue(int(std::min<unsigned long>(std::max<unsigned long>(minutes, 1), 4000)));
    wait->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
    wait->Add(new wxStaticText(wait->GetStaticBox(), wxID_ANY, "minutes"), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 6);
    top->Add(wait, 0, wxEXPAND | wxLEFT | wxRIGHT, 14);

    auto* off = new wxStaticBoxSizer(wxHORIZONTAL, this, "");
    m_turnOff = new wxCheckBox(off->GetStaticBox(), 1049, "Turn off auto-timeout");
    // The box says the opposite of the setting: timeout 0 means it is ticked, and the minutes and
    // arrows are then disabled.
    m_turnOff->SetValue((unsigned long)settings.timeout == 0);
    off->Add(m_turnOff, 0, wxALL, 6);
    top->Add(off, 0, wxEXPAND | wxALL, 14);
    m_minutes->Enable(!m_turnOff->GetValue());
    m_spin->Enable(!m_turnOff->GetValue());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    cancel->SetBitmap(AccountBitmap("button-cancel.png"));
    auto* save = new wxButton(this, wxID_OK, "&Save");
    save->SetBitmap(AccountBitmap("button-ok.png"));
    buttons->AddStretchSpacer();
    buttons->Add(cancel, 0, wxRIGHT, 6);
    buttons->Add(save);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
    SetSizerAndFit(top);
    CentreOnParent();

    // The arrows step from the number in the edit: what the user types moves them along.
    m_minutes->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        const uint32_t typed = A::ParseLeadingInt(FromWx(m_minutes->GetValue()));
        // The typed number is clamped for the arrows only. After "9999" the edit keeps 9999 while
        // the arrows stand at 4000, so the next step down shows 3999.
        m_spin->SetValue(int(std::clamp<uint32_t>(typed, m_spin->GetMin(), m_spin->GetMax())));
    });
    m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so the arrows do not set off the
        // handler above.
        m_minutes->ChangeValue(wxString::Format("%d", e.GetPosition()));
    });
    m_turnOff->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_minutes->Enable(!m_turnOff->GetValue());
        m_spin->Enable(!m_turnOff->GetValue());
    });
    // The event is not skipped, so wxDialog does not close the window by itself and a refused
    // value can keep it open.
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
}

void RunTimeoutSettings(wxWindow* parent) {
    TimeoutSettingsDlg dlg(parent ? parent : wxTheApp->GetTopWindow());
    dlg.ShowModal();
}

void TimeoutSettingsDlg::OnSave() {
    // The text goes on as typed, not as the arrows' clamped position. When it is refused, the
    // message appears and the window stays open with the input unchanged.
    if (A::SaveTimeoutSettings(m_turnOff->GetValue(), FromWx(m_minutes->GetValue()))) {
        if (IsModal()) EndModal(wxID_OK);
        else SetReturnCode(wxID_OK);
        return;
    }
    wxMessageDialog box(this, A::kTimeoutRefusal, kProductTitle, wxOK | wxICON_EXCLAMATION);
    box.ShowModal();
}

}  // namespace Tresora::UI
