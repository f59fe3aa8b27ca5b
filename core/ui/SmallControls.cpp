/*
 * Implements the shared controls, with most of the logic in the resizing dialog. RestoreSize
 * starts its layout from the client size of that moment, each size event then applies the
 * rectangles the layout works out, and the destructor saves the size.
 */
#include "core/ui/SmallControls.h"

#include <wx/anybutton.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>

#include "core/settings/ProfileKey.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/SizeMemory.h"

using namespace Tresora::UI;

void SetupImageButtonStyle(wxAnyButton* button, int flatStyle, std::string_view imageName,
                           const CString& tooltip) {
    if (!button) return;
    SetupImageButton(button, imageName, tooltip);
    // The old border bits are cleared first, so a style other than kButtonNoBorders goes back to
    // the default border.
    long style = button->GetWindowStyleFlag() & ~wxBORDER_MASK;
    button->SetWindowStyleFlag(style | (flatStyle == kButtonNoBorders ? wxBORDER_NONE : 0));
    button->Refresh();
}

CColorStaticST::CColorStaticST(wxWindow* parent, wxWindowID id, const wxString& label,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxStaticText(parent, id, label, pos, size, style),
      m_text(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)),
      m_background(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) {
    SetForegroundColour(m_text);
    SetBackgroundColour(m_background);
}

void CColorStaticST::SetTextColor(const wxColour& colour) {
    m_text = colour;
    SetForegroundColour(colour);
    Refresh(true);
}

void CColorStaticST::SetBkColor(const wxColour& colour) {
    m_background = colour;
    SetBackgroundColour(colour);
    Refresh(true);
}

CHyperlink::CHyperlink(wxWindow* parent, wxWindowID id, const wxString& label,
                       const wxPoint& pos, const wxSize& size)
    : wxHyperlinkCtrl(parent, id, label, " ", pos, size, wxHL_ALIGN_LEFT | wxBORDER_NONE) {
    Bind(wxEVT_HYPERLINK, &CHyperlink::OnClick, this);
}

void CHyperlink::OnClick(wxHyperlinkEvent&) {
    // Not skipped: the link's own handling would open its address.
    if (!m_owner) return;
    // Queued rather than handled here, so the owner acts only after the click has been dealt with.
    // QueueEvent takes ownership of the event.
    wxCommandEvent* command = new wxCommandEvent(wxEVT_MENU, kHyperlinkCommandId);
    m_owner->QueueEvent(command);
}

CResizingDialog::CResizingDialog(wxWindow* parent, const wxString& title, const wxSize& size,
                                 long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, style) {
    m_minimum = GetSize();
    SetMinSize(m_minimum);
    Bind(wxEVT_SIZE, &CResizingDialog::OnSize, this);
}

// During destruction GetProfileSection resolves to this class's version, so a derived dialog with
// a section of its own has to call SaveSize earlier; the call here then does nothing.
CResizingDialog::~CResizingDialog() { SaveSize(); }

CString CResizingDialog::GetProfileSection() const {
    char section[16];
    std::snprintf(section, sizeof section, "%x", unsigned(kDialogId));
    return section;
}

void CResizingDialog::AddAnchor(int controlId, uint32_t flags) { m_layout.Add(controlId, flags); }

void CResizingDialog::RestoreSize() {
    const wxSize client = GetClientSize();
    // The layout has to start before the kept size is applied, so that the resize this causes
    // moves the controls from their original places.
    m_layout.Start(client.x, client.y);
    if (m_rememberSize) RestoreWindowSize(*this, ProfileSectionKey(GetProfileSection()));
}

void CResizingDialog::OnSize(wxSizeEvent& event) {
    // Skipped so that wx's own handling of the size event runs as well.
    event.Skip();
    const wxSize client = GetClientSize();
    auto moves = m_layout.Resize(client.x, client.y, IsIconized(), [this](int id, AnchorRect& rect) {
        wxWindow* control = FindWindow(id);
        if (!control) return false;
        const wxRect r = control->GetRect();
        rect = {r.x, r.y, r.width, r.height};
        return true;
    });
    for (const AnchorLayout::Move& m : moves) {
        wxWindow* control = FindWindow(m.controlId);
        control->SetSize(m.rect.x, m.rect.y, m.rect.width, m.rect.height);
        control->Refresh();
    }
}

void CResizingDialog::SaveSize() {
    if (m_saved) return;
    m_saved = true;
    // Without a resize seen by the layout nothing is written, and the settings stay as they were.
    if (m_rememberSize && m_layout.WasResized() && m_layout.LastWidth() != 0) {
        SaveWindowSize(*this, ProfileSectionKey(GetProfileSection()));
    }
    m_layout.Reset();
}
