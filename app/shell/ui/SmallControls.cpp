/*
 * Small window helpers: image button styling, a coloured label, a link that posts a command
 * instead of opening an address, and a dialog that moves its controls as it is resized. For the
 * dialog, AddAnchor records how a control follows the edges, RestoreSize takes the starting client
 * size and applies a stored size, OnSize moves the anchored controls by each change, and SaveSize
 * stores the final size.
 */
#include "app/shell/ui/SmallControls.h"

#include <wx/anybutton.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>

#include "core/ui/DialogHelpers.h"
#include "app/shell/CommandIds.h"
#include "app/shell/Profile.h"
#include "app/shell/ResizeAnchors.h"

using namespace Tresora::Shell;

void SetupImageButtonStyle(wxAnyButton* button, int flatStyle, std::string_view imageName,
                           const CString& tooltip) {
    if (!button) return;
    SetupImageButton(button, imageName, tooltip);
    // Only the border bits are replaced; the button's other style bits stay. Any flatStyle but
    // kButtonNoBorders leaves the default border.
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
    // QueueEvent takes ownership of the event, so it must be on the heap and is not deleted here.
    // The owner handles it later, from the event loop.
    wxCommandEvent* command = new wxCommandEvent(wxEVT_MENU, kHyperlinkCommandId);
    m_owner->QueueEvent(command);
}

CResizingDialog::CResizingDialog(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX) {
    // The size the dialog is created with is also the smallest it can take.
    m_minimum = GetSize();
    SetMinSize(m_minimum);
    Bind(wxEVT_SIZE, &CResizingDialog::OnSize, this);
}

CResizingDialog::~CResizingDialog() { SaveSize(); }

CString CResizingDialog::GetProfileSection() const {
    char section[16];
    // The section is the dialog id in hexadecimal: an id of 102 gives "66".
    std::snprintf(section, sizeof section, "%x", unsigned(kDialogId));
    return section;
}

void CResizingDialog::AddAnchor(int controlId, uint32_t flags) {
    m_anchors.push_back(MakeAnchor(controlId, flags));
}

void CResizingDialog::RestoreSize() {
    // Taken before SetSize, so that the size event it causes sees the difference and moves the
    // anchored controls.
    m_lastClient = GetClientSize();
    if (!m_rememberSize) return;
    int cx = int(Profile::GetInt(GetProfileSection(), "CX", 0));
    int cy = int(Profile::GetInt(GetProfileSection(), "CY", 0));
    // Both stored values must be there. With a minimum of 400 x 300, a stored 500 x 280 gives 500
    // x 300.
    if (cx != 0 && cy != 0) SetSize(wxSize(std::max(cx, m_minimum.x), std::max(cy, m_minimum.y)));
}

void CResizingDialog::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (IsIconized()) return;  // the minimised size moves nothing
    const wxSize client = GetClientSize();
    // A zero width means there is no starting size yet: this event only records one and moves
    // nothing.
    if (m_lastClient.x != 0) {
        const int dx = client.x - m_lastClient.x;
        const int dy = client.y - m_lastClient.y;
        if (dx == 0 && dy == 0) return;
        m_resized = true;
        for (uint32_t entry : m_anchors) {
            const uint32_t flags = AnchorFlagsOf(entry);
            // An entry without flags, or whose control does not exist, is passed over.
            wxWindow* control = flags ? FindWindow(AnchorControl(entry)) : nullptr;
            if (!control) continue;
            const wxRect r = control->GetRect();
            AnchorRect moved = ApplyAnchors({r.x, r.y, r.width, r.height}, flags, dx, dy);
            control->SetSize(moved.x, moved.y, moved.width, moved.height);
            control->Refresh();
        }
    }
    m_lastClient = client;
}

void CResizingDialog::SaveSize() {
    // An earlier explicit call wins; the destructor's call then does nothing.
    if (m_saved) return;
    m_saved = true;
    if (m_rememberSize && m_resized && m_lastClient.x != 0) {
        // The outer size is stored, since RestoreSize hands it to SetSize, which also takes the
        // outer size.
        const wxSize outer = GetSize();
        Profile::WriteInt(GetProfileSection(), "CX", unsigned(outer.x));
        Profile::WriteInt(GetProfileSection(), "CY", unsigned(outer.y));
    }
    m_lastClient = wxSize();
    m_resized = false;
}
