/*
 * Keeps a dim prompt, a keyboard button and a password rating in step with the text control that
 * this panel wraps. Create builds the children, so calls that reach the text control need it
 * first, while the colour setters also work earlier. Each text change, whether typed or made
 * through SetValue, runs OnChange, which switches the prompt and then, if a feedback indicator was
 * set, rates the text and updates the controls it was given. Text from the on-screen keyboard
 * takes the same path through SetValue.
 */
#include "portico/ui/CDimEditCtrl.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DimPrompt.h"
#include "core/model/PasswordStrength.h"
#include "portico/BitmapIds.h"
#include "portico/StrengthFeedback.h"
#include "portico/ui/CXGradientZoneBar.h"
#include "portico/ui/DialogCommon.h"
#include "portico/ui/PorticoResources.h"
#include "portico/ui/VirtualKeyboardDlg.h"

using namespace Tresora::UI;

// No child exists yet, so the colour is only stored in m_dimColour; Create hands it to the prompt.
CDimEditCtrl::CDimEditCtrl() { SetDimOffset(char(192), char(192), char(192)); }

CDimEditCtrl::CDimEditCtrl(wxWindow* parent, wxWindowID id, long style) : CDimEditCtrl() {
    Create(parent, id, style);
}

// Defaulted here because the header only forward-declares DimPrompt, and unique_ptr needs the
// complete type to delete it. The prompt goes before the base class destroys the child windows, so
// its text control still exists at that point.
CDimEditCtrl::~CDimEditCtrl() = default;

bool CDimEditCtrl::Create(wxWindow* parent, wxWindowID id, long style, const wxPoint& pos,
                          const wxSize& size) {
    // On failure m_text, m_prompt and m_keyboardButton stay null.
    if (!wxPanel::Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER)) return false;
    m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
    m_prompt = std::make_unique<DimPrompt>(m_text);
    m_prompt->SetColour(m_dimColour);
    m_keyboardButton = MakeImageButton(this, wxID_ANY, wxString(), BmpKeyboard);
    m_keyboardButton->SetToolTip("On-screen keyboard");
    m_keyboardButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    // The button starts off until ShowVirtualKeyboard(true). A hidden window takes no room in the
    // sizer, so the text has the full width until then.
    m_keyboardButton->Disable();
    m_keyboardButton->Hide();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_keyboardButton, 0, wxEXPAND | wxLEFT, 2);
    SetSizer(sizer);
    m_text->Bind(wxEVT_TEXT, &CDimEditCtrl::OnChange, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        UpdateDimColour();
        // Skip lets the event travel on to other handlers.
        e.Skip();
    });
    UpdateDimColour();
    m_showDim = true;
    return true;
}

void CDimEditCtrl::SetDimText(const CString& text) {
    m_dimText = text;
    if (m_prompt) m_prompt->SetText(wxString::FromUTF8(m_dimText));
}

bool CDimEditCtrl::IsDimTextDrawn() const { return m_prompt && m_prompt->IsDrawn(); }

void CDimEditCtrl::SetDimColor(unsigned long colour) {
    // With the offsets off, UpdateDimColour returns early, so a fixed colour survives a change of
    // the system colours.
    m_offsetsInUse = false;
    m_offsets[0] = m_offsets[1] = m_offsets[2] = 0;
    // The lowest byte is red: 0x0000FF gives red 255 and 0xFF0000 gives blue 255. The zone bar's
    // colours use the opposite order.
    m_dimColour = wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                           (unsigned char)((colour >> 16) & 0xFF));
    if (m_prompt) m_prompt->SetColour(m_dimColour);
}

void CDimEditCtrl::SetDimOffset(char red, char green, char blue) {
    m_offsets[0] = red;
    m_offsets[1] = green;
    m_offsets[2] = blue;
    m_offsetsInUse = true;
    UpdateDimColour();
}

void CDimEditCtrl::UpdateDimColour() {
    if (!m_offsetsInUse) return;
    // The casts matter where char is signed: char(192) is then -64, and the cast turns it back
    // into 192.
    m_dimColour = CDimEditCtrlLight::DimColourFor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW),
                                                  (unsigned char)m_offsets[0],
                                                  (unsigned char)m_offsets[1],
                                                  (unsigned char)m_offsets[2]);
    if (m_prompt) m_prompt->SetColour(m_dimColour);
}

void CDimEditCtrl::SetShowDimControl(bool show) {
    // OnChange calls this with the field's emptiness, so a value set from outside lasts until the
    // next text change.
    m_showDim = show;
    if (m_prompt) m_prompt->Show(show);
}

void CDimEditCtrl::ShowVirtualKeyboard(bool show) {
    if (!m_keyboardButton) return;
    m_keyboardButton->Enable(show);
    m_keyboardButton->Show(show);
    // The button and the text share the panel's width, so the sizer has to run again.
    Layout();
}

// The pointers are borrowed and must stay valid while the text can change. Nothing is rated here,
// so set the indicator before filling the field. Both indicator setters write m_label, so the
// later call decides which label shows the level.
void CDimEditCtrl::SetFeedbackIndicator(CXGradientZoneBar* bar, wxWindow* owner) {
    m_barFeedback = true;
    m_bar = bar;
    m_label = owner;
}

void CDimEditCtrl::SetFeedbackIndicator2(wxStaticBitmap* picture, wxStaticText* advice,
                                         wxWindow* owner) {
    m_imageFeedback = true;
    m_picture = picture;
    m_advice = advice;
    m_label = owner;
}

wxString CDimEditCtrl::GetValue() const { return m_text->GetValue(); }

void CDimEditCtrl::SetValue(const wxString& value) {
    // wxTextCtrl::SetValue raises wxEVT_TEXT, unlike ChangeValue, and that is what runs OnChange.
    m_text->SetValue(value);
    m_text->SetInsertionPointEnd();
}

void CDimEditCtrl::SetMasked(bool masked) {
    long style = m_text->GetWindowStyleFlag();
    // Only the password bit changes; the other styles given to Create are kept.
    style = masked ? (style | wxTE_PASSWORD) : (style & ~long(wxTE_PASSWORD));
    m_text->SetWindowStyleFlag(style);
    m_text->Refresh();
}

bool CDimEditCtrl::IsMasked() const { return m_text->HasFlag(wxTE_PASSWORD); }

void CDimEditCtrl::OnChange(wxCommandEvent&) {
    const bool empty = m_text->IsEmpty();
    SetShowDimControl(empty);
    // A field without an indicator, such as a hint, is never rated.
    if (!m_imageFeedback && !m_barFeedback) return;
    const PasswordRating rating = RatePassword(SecretFieldText(m_text).View());
    if (m_label) m_label->SetLabel(rating.label);
    if (m_barFeedback && m_bar) m_bar->ShowStrengthLevel(rating.level);
    if (m_imageFeedback) {
        const StrengthFeedback feedback = FeedbackForScore(rating.score);
        if (m_picture) m_picture->SetBitmap(LoadPorticoBitmap(feedback.bitmap));
        if (m_advice) {
            // A new label is one line until wrapped again to the room the layout gave it.
            const int width = m_advice->GetSize().GetWidth();
            m_advice->SetLabelText(feedback.advice);
            if (width > 0) m_advice->Wrap(width);
        }
        // A new picture or rewrapped advice can need a different size, so the parent arranges its
        // children again.
        if (m_picture || m_advice) GetParent()->Layout();
    }
}

void CDimEditCtrl::OnBrowse() {
    const wxPoint cursor = wxGetMousePosition();
    // The position follows the mouse: a cursor at (600, 500) passes 600 and 253.
    VirtualKeyboardDlg keyboard(DefaultOwner(wxGetTopLevelParent(this)), SecretFieldText(m_text).Str(),
                                cursor.x, cursor.y - 247, false);
    if (keyboard.ShowModal() != wxID_OK) return;
    // The reference points into the dialog, which lives until this method returns, so the text is
    // still there for SetValue.
    const Tresora::Platform::Secret& result = keyboard.GetResult();
    SetValue(wxString::FromUTF8(result.c_str(), result.size()));
}
