#pragma once
// The edit field of the password and search boxes: shows a dimmed prompt while empty, can
// rate a password as it is typed (an image and an advice text), tells its owner about every
// change, and can carry a button that opens the on-screen keyboard of the dialog library.
#include <wx/bitmap.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "core/ui/DimPrompt.h"

class wxBitmapButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The id of the command event posted to the owner on every change of the text.
inline constexpr int kDimEditChangedCommand = 768;

// Rates the password and writes its label ("Weak", "Common", ...) into labelWindow (when
// given); returns the score (666 for a common password).
int CheckPasswordStrength(const CString& password, wxWindow* labelWindow);

class CDimEditCtrlLight : public wxPanel {
public:
    // The images of SetFeedbackIndicator, in this order.
    enum FeedbackImage { ImageCommon, ImageShort, ImageWeak, ImageFair, ImageGood, ImageStrong };

    // style: wxTextCtrl styles of the field (wxTE_PASSWORD for a password).
    CDimEditCtrlLight(wxWindow* parent, wxWindowID id, long style = 0,
                      const wxString& value = wxString());
    ~CDimEditCtrlLight() override;

    // The prompt shown while the field is empty.
    void SetDimText(const CString& text);
    void SetShowDimControl(bool show);
    bool GetShowDimControl() const { return m_showDim; }
    // The prompt is drawn now (set, on, and the field empty), whether or not it has the focus.
    bool IsDimTextDrawn() const { return m_prompt && m_prompt->IsDrawn(); }
    // The prompt's colour is the window colour plus these offsets, byte by byte, modulo 256.
    void SetDimOffset(unsigned char red, unsigned char green, unsigned char blue);
    wxColour GetDimColour() const { return m_dimColour; }
    static wxColour DimColourFor(const wxColour& window, unsigned char red, unsigned char green,
                                 unsigned char blue);

    // Turns rating on: image gets the picture of the level (images in FeedbackImage order),
    // advice the advice text, labelWindow the level's label.
    void SetFeedbackIndicator(wxStaticBitmap* image, wxStaticText* advice, wxWindow* labelWindow,
                              const std::vector<wxBitmap>& images);
    // With notify on, every change posts a command event kDimEditChangedCommand to owner
    // (which also takes over the label text from a window given to SetFeedbackIndicator).
    void SetNotifyOwner(wxWindow* owner, bool notify);
    // Shows or removes the keyboard button.
    void ShowVirtualKeyboard(bool show);
    bool HasVirtualKeyboardButton() const { return m_keyboardButton != nullptr; }

    wxString GetValue() const;
    // Sets the text as typing would: the change is rated and notified.
    void SetValue(const wxString& value);
    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxBitmapButton* GetKeyboardButton() const { return m_keyboardButton; }

    // The keyboard button was pressed: opens the dialog library's on-screen keyboard; its
    // result replaces the text unless the keyboard was cancelled.
    void OnBrowse();

protected:
    // The tooltip belongs to the field, which covers the panel.
    void DoSetToolTipText(const wxString& tip) override;

private:
    void OnEnChange(wxCommandEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void UpdateDimColour();

    wxTextCtrl* m_text = nullptr;
    std::unique_ptr<DimPrompt> m_prompt;
    wxBitmapButton* m_keyboardButton = nullptr;
    wxColour m_dimColour;
    CString m_dimText;
    bool m_showDim = true;
    bool m_dimOffsetsSet = true;
    unsigned char m_dimOffset[3] = {192, 192, 192};
    bool m_imageFeedback = false;
    wxWindow* m_feedbackWnd = nullptr;
    bool m_notifyOwner = false;
    wxStaticBitmap* m_imageStatic = nullptr;
    wxStaticText* m_adviceStatic = nullptr;
    int m_adviceWidth = 0;  // the width the owner wrapped the advice to
    std::vector<wxBitmap> m_feedbackImages;
};
