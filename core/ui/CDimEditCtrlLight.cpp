/*
 * Wraps a text control in a panel that shows a prompt while the text is empty and reacts to each
 * change of it. Typing, SetValue and the on-screen keyboard all change the inner control, whose
 * text event leads to OnEnChange; there the prompt is switched, the password rated if feedback is
 * on, and the owner notified, in that order. SetFeedbackIndicator and SetNotifyOwner share
 * m_feedbackWnd, so the later call decides which window gets both the label and the notices.
 */
#include "core/ui/CDimEditCtrlLight.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "core/model/PasswordStrength.h"
#include "platform/Prompt.h"
#include "core/model/VirtualKeyboard.h"
#include "core/ui/WxPrompt.h"
#include "core/ui/WxSecret.h"
#include "platform/WipedBytes.h"


// The label is optional, the score is not: OnEnChange picks its picture and advice from the score
// even when no label window is set.
int CheckPasswordStrength(const CString& password, wxWindow* labelWindow) {
    const PasswordRating r = RatePassword(password);
    if (labelWindow) labelWindow->SetLabel(r.label);
    return r.score;
}

CDimEditCtrlLight::CDimEditCtrlLight(wxWindow* parent, wxWindowID id, long style,
                                     const wxString& value)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    m_text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, style);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxEXPAND);
    SetSizer(sizer);
    m_prompt = std::make_unique<DimPrompt>(m_text);
    UpdateDimColour();
    // The field's change notices stop here: the parent learns of changes only through the
    // owner's command event.
    Bind(wxEVT_TEXT, &CDimEditCtrlLight::OnEnChange, this);
    // The handlers are bound after the field got its initial value, so that value does not pass
    // through OnEnChange; the prompt's state is therefore set by hand on the next line.
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CDimEditCtrlLight::OnSysColourChanged, this);
    SetShowDimControl(value.empty());
}

CDimEditCtrlLight::~CDimEditCtrlLight() = default;

void CDimEditCtrlLight::SetDimText(const CString& text) {
    m_dimText = text;
    m_prompt->SetText(wxString::FromUTF8(m_dimText));
}

// OnEnChange calls this with the emptiness of the text, so a state set from outside lasts only
// until the next change.
void CDimEditCtrlLight::SetShowDimControl(bool show) {
    m_showDim = show;
    m_prompt->Show(show);
}

wxColour CDimEditCtrlLight::DimColourFor(const wxColour& window, unsigned char red,
                                         unsigned char green, unsigned char blue) {
    // The casts wrap each sum to a byte. With the default offset of 192, a white window (255)
    // gives 255 + 192 = 447, which wraps to 191, a light grey; a black one (0) gives 192. One
    // offset thus stays visible on both.
    return wxColour((unsigned char)(window.Red() + red), (unsigned char)(window.Green() + green),
                    (unsigned char)(window.Blue() + blue));
}

void CDimEditCtrlLight::SetDimOffset(unsigned char red, unsigned char green, unsigned char blue) {
    m_dimOffsetsSet = true;
    m_dimOffset[0] = red;
    m_dimOffset[1] = green;
    m_dimOffset[2] = blue;
    UpdateDimColour();
}

// Derives the colour anew from the current window colour, so it has to run after a change of the
// offsets and after a change of the system colours.
void CDimEditCtrlLight::UpdateDimColour() {
    if (!m_dimOffsetsSet) return;
    m_dimColour = DimColourFor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), m_dimOffset[0],
                               m_dimOffset[1], m_dimOffset[2]);
    if (m_prompt) m_prompt->SetColour(m_dimColour);
}

void CDimEditCtrlLight::OnSysColourChanged(wxSysColourChangedEvent& event) {
    UpdateDimColour();
    // Skip lets the default handling of the colour change go on as well.
    event.Skip();
}

void CDimEditCtrlLight::SetFeedbackIndicator(wxStaticBitmap* image, wxStaticText* advice,
                                             wxWindow* labelWindow,
                                             const std::vector<wxBitmap>& images) {
    m_imageFeedback = true;
    m_imageStatic = image;
    m_adviceStatic = advice;
    // Taken before any advice is wrapped here. It may still be 0 if the owner has not laid out its
    // window; OnEnChange then picks up the width later.
    m_adviceWidth = advice ? advice->GetSize().x : 0;
    m_feedbackWnd = labelWindow;
    m_feedbackImages = images;
}

void CDimEditCtrlLight::SetNotifyOwner(wxWindow* owner, bool notify) {
    m_notifyOwner = notify;
    m_feedbackWnd = owner;
}

void CDimEditCtrlLight::ShowVirtualKeyboard(bool show) {
    // Nothing to do when the button is already in the wanted state; this also prevents a second
    // button and a removal of a null one.
    if (show == (m_keyboardButton != nullptr)) return;
    if (show) {
        m_keyboardButton = new wxBitmapButton(
            this, wxID_ANY, wxArtProvider::GetBitmap(wxART_EDIT, wxART_BUTTON), wxDefaultPosition,
            wxDefaultSize, wxBU_EXACTFIT);
        m_keyboardButton->SetToolTip("On-screen keyboard");
        m_keyboardButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
        GetSizer()->Add(m_keyboardButton, 0, wxEXPAND | wxLEFT, 2);
    } else {
        // The sizer lets go of the button before it is destroyed. The pointer is cleared
        // afterwards because it also serves as the record of whether the button is shown.
        GetSizer()->Detach(m_keyboardButton);
        m_keyboardButton->Destroy();
        m_keyboardButton = nullptr;
    }
    Layout();
}

void CDimEditCtrlLight::DoSetToolTipText(const wxString& tip) { m_text->SetToolTip(tip); }

wxString CDimEditCtrlLight::GetValue() const { return m_text->GetValue(); }

void CDimEditCtrlLight::SetValue(const wxString& value) { m_text->SetValue(value); }

void CDimEditCtrlLight::OnEnChange(wxCommandEvent&) {
    wxString value = m_text->GetValue();
    // Emptiness is read before the string is handed to TakeSecret below.
    SetShowDimControl(value.empty());
    if (m_imageFeedback) {
        const Tresora::Platform::Secret password = Tresora::UI::TakeSecret(value);
        const int score = CheckPasswordStrength(password.Str(), m_feedbackWnd);
        FeedbackImage image;
        const char* advice;
        // Has to come first: the score for a common password is 666, which would otherwise land in
        // the branch above 39 and be praised as very strong.
        if (score == kCommonPasswordScore) {
            image = ImageCommon;
            advice = "Your password is very common, it would be cracked almost instantly.";
        } else if (score < 0) {
            image = ImageShort;
            advice = "Your password is very short. The longer the password is the more secure it "
                     "will be.";
        } else if (score <= 9) {
            // Scores 0 to 9 share the picture of the negative ones but get different advice.
            image = ImageShort;
            advice = "Try making your password longer, including capitals, numbers or symbols.";
        } else if (score <= 19) {
            image = ImageWeak;
            advice = "Your password is weak. Try adding some numbers, symbols or capitals.";
        } else if (score <= 29) {
            image = ImageFair;
            advice = "Your password is fairly secure. Try adding a number or symbol.";
        } else if (score > 39) {
            image = ImageStrong;
            advice = "Your password is very strong.";
        } else {
            // What remains is 30 to 39: a score of 39 ends here, while 40 is already very strong.
            image = ImageGood;
            advice = "Your password is good enough to safely gaurd your sensitive information.";
        }
        // A list with too few pictures leaves the current picture in place; ImageStrong is index
        // 5, so all levels need six entries.
        if (m_imageStatic && size_t(image) < m_feedbackImages.size())
            m_imageStatic->SetBitmap(m_feedbackImages[image]);
        if (m_adviceStatic) {
            // A new label is one line: wrapped again to the width the owner laid it out in.
            m_adviceWidth = std::max(m_adviceWidth, m_adviceStatic->GetSize().x);
            m_adviceStatic->SetLabelText(advice);
            if (m_adviceWidth > 0) m_adviceStatic->Wrap(m_adviceWidth);
            if (wxWindow* top = wxGetTopLevelParent(m_adviceStatic)) top->Layout();
        }
    }
    // Done on the path without rating too, where TakeSecret was not called, so that no copy of the
    // typed text stays in value.
    Tresora::UI::WipeWxString(value);
    if (m_notifyOwner && m_feedbackWnd) {
        auto* notice = new wxCommandEvent(wxEVT_MENU, kDimEditChangedCommand);
        notice->SetEventObject(this);
        // The event is queued, not handled here: the owner sees it later from the event loop, and
        // wxWidgets takes over and deletes the heap object.
        wxQueueEvent(m_feedbackWnd, notice);
    }
}

void CDimEditCtrlLight::OnBrowse() {
    VirtualKeyboardFunction keyboard = Tresora::UI::FindVirtualKeyboard();
    if (!keyboard) {
        Tresora::Platform::ShowPrompt("The on-screen keyboard is not available.",
                                      Tresora::UI::kProductTitle,
                                      Tresora::Platform::PromptIcon::Information);
        return;
    }
    const wxPoint cursor = wxGetMousePosition();
    wxString current = m_text->GetValue();
    const Tresora::Platform::Secret initial = Tresora::UI::TakeSecret(current);
    Tresora::Platform::Wiped<char[512]> result;
    keyboard(initial.c_str(), result.Get(), cursor.x, cursor.y - 247);
    // Ends the text whatever the keyboard wrote, before its length is measured; a result can
    // therefore have at most 511 bytes.
    result.Get()[result.Size() - 1] = '\0';
    std::string_view chosen(result.Get());
    // "-" means the keyboard was cancelled.
    if (!chosen.empty() && chosen != "-") m_text->SetValue(wxString::FromUTF8(chosen.data()));
}
