#include "core/ui/CTextProgressCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace Tresora::UI {

CTextProgressCtrl::CTextProgressCtrl() { Init(); }

CTextProgressCtrl::CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size) {
    Init();
    Create(parent, id, pos, size);
}

CTextProgressCtrl::~CTextProgressCtrl() { m_timer.Stop(); }

void CTextProgressCtrl::Init() {
    // The colours are taken once, when the control is made.
    m_barColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    m_backColour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    m_textColour = m_barColour;
    m_textOnBarColour = m_backColour;
    m_timer.SetOwner(this);
}

bool CTextProgressCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size) {
    // Every pixel is painted by OnPaint, so the background is never erased (no flicker).
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_SIMPLE)) return false;
    Bind(wxEVT_PAINT, &CTextProgressCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextProgressCtrl::OnSize, this);
    Bind(wxEVT_TIMER, &CTextProgressCtrl::OnTimer, this);
    return true;
}

wxSize CTextProgressCtrl::DoGetBestSize() const { return FromDIP(wxSize(200, 20)); }

int CTextProgressCtrl::SetPos(int pos) {
    if (!GetHandle()) return -1;
    int previous = m_state.Pos();
    if (m_state.SetPos(pos, GetClientSize().GetWidth())) {
        Refresh();
        Update();
    }
    return previous;
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (GetHandle() && show != m_showText) Refresh();
    m_showText = show;
}

void CTextProgressCtrl::StartAnimation(int elapseMs, int increment) {
    if (m_animating.exchange(true)) return;
    m_animationIncrement = increment;
    m_timer.Start(elapseMs);
}

void CTextProgressCtrl::StopAnimation() {
    if (!m_animating.exchange(false)) return;
    m_timer.Stop();
    SetPos(0);
}

wxString CTextProgressCtrl::GetDisplayText() const {
    if (!m_showText || m_state.EmptyRange()) return wxString();
    return wxString::Format("%d%%",
                            TextProgressState::Percent(m_state.Pos(), m_state.Min(), m_state.Max()));
}

void CTextProgressCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect client = GetClientRect();
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (m_state.EmptyRange()) {
        // Nothing to show for an empty range; the request is still completed by the paint
        // context, so it does not come back.
        dc.SetBrush(wxBrush(m_backColour));
        dc.DrawRectangle(client);
        return;
    }
    int filled = TextProgressState::BarWidth(m_state.Pos(), m_state.Min(), m_state.Max(),
                                             client.GetWidth());
    filled = std::clamp(filled, 0, client.GetWidth());
    wxRect bar(client.GetLeft(), client.GetTop(), filled, client.GetHeight());
    wxRect rest(client.GetLeft() + filled, client.GetTop(), client.GetWidth() - filled,
                client.GetHeight());
    dc.SetBrush(wxBrush(m_barColour));
    if (bar.GetWidth() > 0) dc.DrawRectangle(bar);
    dc.SetBrush(wxBrush(m_backColour));
    if (rest.GetWidth() > 0) dc.DrawRectangle(rest);

    const wxString text = GetDisplayText();
    if (text.empty()) return;
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The text is drawn twice over the whole bar, clipped once to each part, so that each
    // character shows in the one colour over the bar and the other beside it.
    if (bar.GetWidth() > 0) {
        wxDCClipper clip(dc, bar);
        dc.SetTextForeground(m_textOnBarColour);
        dc.DrawLabel(text, client, wxALIGN_CENTER);
    }
    if (rest.GetWidth() > 0) {
        wxDCClipper clip(dc, rest);
        dc.SetTextForeground(m_textColour);
        dc.DrawLabel(text, client, wxALIGN_CENTER);
    }
}

void CTextProgressCtrl::OnSize(wxSizeEvent& event) {
    m_state.ForgetBarWidth();
    Refresh();
    event.Skip();
}

void CTextProgressCtrl::OnTimer(wxTimerEvent&) {
    SetPos(TextProgressState::NextAnimationPos(m_state.Pos(), m_animationIncrement));
}

}  // namespace Tresora::UI
