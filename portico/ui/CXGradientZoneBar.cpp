/*
 * Paints a bar of gradient zones from stored settings. The setters store values and, where the
 * picture depends on them, ask for a repaint; OnPaint then draws everything anew from the members.
 * Positions along the bar are computed for one length, the width or the height, and mapped to the
 * screen last, so both orientations share the same arithmetic. Create must come before the bar can
 * be shown, and it also sets the starting background, tick colour and font.
 */
#include "portico/ui/CXGradientZoneBar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "portico/ZoneBarGeometry.h"

using namespace Tresora::UI;

namespace {

// Colours are held as 0xRRGGBB: 0xFF8000 becomes red 255, green 128, blue 0.
wxColour Rgb(uint32_t c) {
    return wxColour((unsigned char)((c >> 16) & 0xFF), (unsigned char)((c >> 8) & 0xFF),
                    (unsigned char)(c & 0xFF));
}

// The result never exceeds 0xFFFFFF, so a system colour, even white, cannot be mistaken for
// kNoColour.
uint32_t RgbOf(const wxColour& c) {
    return (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | c.Blue();
}

}  // namespace

bool CXGradientZoneBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style) {
    if (!parent) return false;
    // The zones scale with the length, so a resize has to repaint the whole bar and not just the
    // newly exposed strip.
    if (!wxWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE)) return false;
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // These assignments replace a background, tick colour or font set earlier, so set custom ones
    // after Create.
    m_background = RgbOf(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_tickColour = RgbOf(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    m_font = GetFont().IsOk() ? GetFont() : parent->GetFont();
    if (!m_font.IsOk()) m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    Bind(wxEVT_PAINT, &CXGradientZoneBar::OnPaint, this);
    return true;
}

void CXGradientZoneBar::SetZones(const std::vector<GradientZone>& zones, bool redraw) {
    m_zones = zones;
    if (redraw) Refresh();
}

void CXGradientZoneBar::SetPos(int percent) {
    // Values are clamped: -5 becomes 0 and 130 becomes 100. The tooltip is rebuilt as well because
    // some modes show the position.
    m_position = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    UpdateTooltip();
    Refresh();
}

void CXGradientZoneBar::SetBarText(const CString& text) {
    m_text = text;
    Refresh();
}

void CXGradientZoneBar::SetTooltipText(const CString& text) {
    m_tooltip = text;
    UpdateTooltip();
}

void CXGradientZoneBar::SetTooltipMode(int mode) {
    m_tooltipMode = mode;
    UpdateTooltip();
}

// An empty result removes the tooltip altogether, so no empty box pops up.
void CXGradientZoneBar::UpdateTooltip() {
    const CString tip = ZoneBarTooltip(m_tooltipMode, m_tooltip, m_position);
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(wxString::FromUTF8(tip));
}

void CXGradientZoneBar::SetTextColour(uint32_t rgb) {
    m_textColour = rgb;
    Refresh();
}

void CXGradientZoneBar::SetBackgroundRgb(uint32_t rgb) {
    m_background = rgb;
    Refresh();
}

void CXGradientZoneBar::SetTickColour(uint32_t rgb) {
    m_tickColour = rgb;
    Refresh();
}

void CXGradientZoneBar::SetTicks(int style, int ticksPerZone, int shortLength, int longLength) {
    m_tickStyle = style;
    m_ticksPerZone = ticksPerZone;
    m_shortTick = shortLength;
    m_longTick = longLength;
    Refresh();
}

void CXGradientZoneBar::SetVertical(bool vertical) {
    m_vertical = vertical;
    Refresh();
}

void CXGradientZoneBar::SetTextAlignment(int horizontal, int vertical) {
    m_hAlign = horizontal;
    m_vAlign = vertical;
    Refresh();
}

void CXGradientZoneBar::SetTextAngle(int degrees) {
    m_angle = degrees;
    Refresh();
}

bool CXGradientZoneBar::SetFontByName(const CString& face, int points, bool redraw) {
    // Starting from the current font keeps its weight and style; only the size and, if given, the
    // face change.
    wxFont font = m_font.IsOk() ? m_font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!face.empty()) font.SetFaceName(wxString::FromUTF8(face.substr(0, 31)));
    font.SetPointSize(points);
    // The check comes before the assignment, so m_font stays as it was when the new font is not
    // valid.
    if (!font.IsOk()) return false;
    m_font = font;
    if (redraw) Refresh();
    return true;
}

void CXGradientZoneBar::ShowStrengthLevel(StrengthLevel level) {
    // Keeps the table index within 0 to 6; a level of 9, for example, is shown as level 0.
    if (level < 0 || level > 6) level = 0;
    // Replaces the zones, text colour and position set by other calls. The members are written
    // directly, so one Refresh covers them all.
    m_zones.assign(1, StrengthZoneColours[level]);
    m_textColour = 0xFFFFFF;
    m_position = 100;
    UpdateTooltip();
    Refresh();
}

// Later steps paint over earlier ones: background, zones, cover for the unfilled part, ticks, then
// text. Changing the order would hide ticks or text.
void CXGradientZoneBar::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int length = m_vertical ? size.y : size.x;
    if (m_background != kNoColour) {
        dc.SetBrush(wxBrush(Rgb(m_background)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, size.x, size.y);
    }
    std::vector<int> percents;
    for (const GradientZone& z : m_zones) percents.push_back(z.percent);
    // Spans are matched to zones by index below, so ZoneSpans must keep the order and return no
    // more spans than there are zones.
    const std::vector<ZoneSpan> spans = ZoneSpans(length, percents);
    for (size_t i = 0; i < spans.size(); ++i) {
        const GradientZone& z = m_zones[i];
        if (m_vertical) {
            // Upright: measured from the bottom; the end colour at the top.
            wxRect r(0, size.y - spans[i].end, size.x, spans[i].end - spans[i].start);
            dc.GradientFillLinear(r, Rgb(z.startColour), Rgb(z.endColour), wxNORTH);
        } else {
            wxRect r(spans[i].start, 0, spans[i].end - spans[i].start, size.y);
            dc.GradientFillLinear(r, Rgb(z.startColour), Rgb(z.endColour), wxEAST);
        }
    }
    // The zones were drawn at full length and the part beyond the position is now covered, so the
    // gradients do not shift as the position moves. With a length of 200 and filled at 150, a
    // horizontal bar is covered from x 150 to 199 and an upright one from y 0 to 49.
    const int filled = UnfilledFrom(length, m_position);
    if (filled < length && m_background != kNoColour) {
        dc.SetBrush(wxBrush(Rgb(m_background)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        if (m_vertical)
            dc.DrawRectangle(0, 0, size.x, size.y - filled);
        else
            dc.DrawRectangle(filled, 0, size.x - filled, size.y);
    }
    if (m_tickStyle != TicksNone) {
        dc.SetPen(wxPen(Rgb(m_tickColour)));
        const int across = m_vertical ? size.x : size.y;
        for (const Tick& t : TickPositions(length, unsigned(m_zones.size()), m_ticksPerZone)) {
            // Lines span the full thickness and ignore both tick lengths.
            const int len = m_tickStyle == TicksLines ? across : t.longTick ? m_longTick : m_shortTick;
            const int at = m_vertical ? size.y - t.at : t.at;
            auto line = [&](int from, int to) {
                if (m_vertical)
                    dc.DrawLine(from, at, to, at);
                else
                    dc.DrawLine(at, from, at, to);
            };
            if (m_tickStyle == TicksTop || m_tickStyle == TicksBoth || m_tickStyle == TicksLines)
                line(0, len);
            // DrawLine leaves out its end point. With a thickness of 20 and a length of 4, the top
            // tick covers pixels 0 to 3 and this one 16 to 19.
            if (m_tickStyle == TicksBottom || m_tickStyle == TicksBoth) line(across - len, across);
        }
        if (m_tickStyle == TicksLines) {
            // The transparent brush makes this an outline in the tick colour and leaves the zones
            // visible.
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(0, 0, size.x, size.y);
        }
    }
    if (!m_text.empty()) {
        dc.SetFont(m_font);
        dc.SetTextForeground(Rgb(m_textColour));
        dc.SetBackgroundMode(wxTRANSPARENT);
        const wxString text = wxString::FromUTF8(m_text);
        wxSize extent = dc.GetTextExtent(text) + wxSize(2, 2);
        // Text turned by a quarter takes its width as height, so the box is swapped before it is
        // aligned.
        if (m_angle == 90 || m_angle == 270) std::swap(extent.x, extent.y);
        int x = m_hAlign == AlignLeft ? 0 : m_hAlign == AlignRight ? size.x - extent.x
                                                                    : (size.x - extent.x) / 2;
        int y = m_vAlign == AlignTop ? -1 : m_vAlign == AlignBottom ? size.y - extent.y - 1
                                                                    : (size.y - extent.y) / 2;
        // Rotated text starts at the given point, and at 90 degrees it runs upwards, so it has to
        // start at the bottom of its box. A box 60 high in a bar 100 high, aligned to the middle,
        // has y 20, and the text starts at 80.
        if (m_angle == 0)
            dc.DrawText(text, x, y);
        else
            dc.DrawRotatedText(text, x, m_angle == 90 ? y + extent.y : y, m_angle);
    }
}
