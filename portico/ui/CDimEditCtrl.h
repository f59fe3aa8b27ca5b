#pragma once
// The password and hint field of the library's dialogs: a dimmed prompt while it is empty, a
// keyboard button that opens the on-screen keyboard in this library, and, when asked, a
// strength rating of what is typed (level text, picture and advice). Exported from
// libPortico.so.
#include <wx/panel.h>

#include <memory>

#include "platform/CString.h"
#include "platform/WipedBytes.h"
#include "portico/Portico.h"

class CXGradientZoneBar;
class DimPrompt;
class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class PORTICO_API CDimEditCtrl : public wxPanel {
public:
    CDimEditCtrl();
    // style: wxTextCtrl styles of the field (wxTE_PASSWORD for a masked one).
    CDimEditCtrl(wxWindow* parent, wxWindowID id, long style = 0);
    ~CDimEditCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, long style = 0,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void SetDimText(const CString& text);
    const CString& GetDimText() const { return m_dimText; }
    // The prompt's colour; clears the offsets.
    void SetDimColor(unsigned long colour);
    // The prompt's colour becomes the window colour plus the offsets, byte by byte, and
    // follows the window colour when the system's colours change.
    void SetDimOffset(char red, char green, char blue);
    wxColour GetDimColour() const { return m_dimColour; }
    void SetShowDimControl(bool show);
    bool GetShowDimControl() const { return m_showDim; }
    // The prompt is drawn now (set, on, and the field empty), whether or not it has the focus.
    bool IsDimTextDrawn() const;
    // Enables or disables the keyboard button.
    void ShowVirtualKeyboard(bool show);
    // A strength bar that follows the rating in colour, and the label of the level text.
    void SetFeedbackIndicator(CXGradientZoneBar* bar, wxWindow* owner);
    // The level picture, the advice and the label of the level text.
    void SetFeedbackIndicator2(wxStaticBitmap* picture, wxStaticText* advice, wxWindow* owner);

    wxString GetValue() const;
    // Sets the text as typing would (prompt and rating follow).
    void SetValue(const wxString& value);
    // '*' for every character, or the text in clear.
    void SetMasked(bool masked);
    bool IsMasked() const;
    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxButton* GetKeyboardButton() const { return m_keyboardButton; }
    // The keyboard button: runs the on-screen keyboard near the mouse; its text replaces the
    // field's unless it was cancelled.
    void OnBrowse();

private:
    void OnChange(wxCommandEvent& event);
    void UpdateDimColour();

    wxTextCtrl* m_text = nullptr;
    std::unique_ptr<DimPrompt> m_prompt;
    wxButton* m_keyboardButton = nullptr;
    wxColour m_dimColour;
    Tresora::Platform::WipedText m_dimText;
    bool m_showDim = true;
    bool m_offsetsInUse = false;
    char m_offsets[3] = {0, 0, 0};
    bool m_barFeedback = false;
    bool m_imageFeedback = false;
    CXGradientZoneBar* m_bar = nullptr;
    wxWindow* m_label = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxStaticText* m_advice = nullptr;
};
