#pragma once
// Small pieces that several dialogs of the main program share: the flat image button
// preparation, a static text with its own colours, a link that reports its click to its
// owner as a command, and a dialog that the user can resize, that moves its controls with it
// and remembers its size.
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string_view>

#include "core/model/ResizeAnchors.h"
#include "platform/CString.h"

class wxAnyButton;

// Flat styles of SetupImageButtonStyle.
inline constexpr int kButtonSemiFlat = 2;
inline constexpr int kButtonNoBorders = 3;

// SetupImageButton with the caller's flat style: the embedded picture as the only image, a
// hand cursor, a white face, the tooltip unless it is empty; kButtonNoBorders drops the frame.
void SetupImageButtonStyle(wxAnyButton* button, int flatStyle, std::string_view imageName,
                           const CString& tooltip);

// A static text drawn in its own text and background colours (at first the system's button
// text and face colours).
class CColorStaticST : public wxStaticText {
public:
    CColorStaticST(wxWindow* parent, wxWindowID id, const wxString& label,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0);
    void SetTextColor(const wxColour& colour);
    void SetBkColor(const wxColour& colour);
    wxColour GetTextColor() const { return m_text; }
    wxColour GetBkColor() const { return m_background; }

private:
    wxColour m_text;
    wxColour m_background;
};

// The command a click on a CHyperlink posts to its owner.
inline constexpr int kHyperlinkCommandId = 768;

// A link whose click does not open anything: it posts the command kHyperlinkCommandId to its
// owner.
class CHyperlink : public wxHyperlinkCtrl {
public:
    CHyperlink(wxWindow* parent, wxWindowID id, const wxString& label,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    void SetOwner(wxEvtHandler* owner) { m_owner = owner; }

private:
    void OnClick(wxHyperlinkEvent& event);
    wxEvtHandler* m_owner = nullptr;
};

// A resizable dialog (resource 495, the secure note dialog). The derived dialog adds its
// anchors after making its controls; the size at creation is the smallest the user can
// make it; a size the user chose is kept in the profile section "1ef" as "CX" and "CY".
class CResizingDialog : public wxDialog {
public:
    static constexpr int kDialogId = 495;

    // size: the size the dialog opens at and cannot be made smaller than.
    CResizingDialog(wxWindow* parent, const wxString& title, const wxSize& size,
                    long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX);
    ~CResizingDialog() override;

    // Restores the remembered size; call once the controls and anchors are in place.
    virtual void RestoreSize();
    virtual CString GetProfileSection() const;

    // An anchor: the control and its flags (AnchorFlags).
    void AddAnchor(int controlId, uint32_t flags);
    void SetRememberSize(bool remember) { m_rememberSize = remember; }
    bool WasResized() const { return m_layout.WasResized(); }

protected:
    void OnSize(wxSizeEvent& event);
    void SaveSize();

private:
    bool m_rememberSize = true;
    wxSize m_minimum;
    Tresora::UI::AnchorLayout m_layout;
    bool m_saved = false;
};
