#pragma once
// A bar of coloured zones, each a two-colour gradient, filled up to a position in percent,
// with optional ticks, a text over it and a tooltip; horizontal or upright. The on-screen
// keyboard shows its strength rating on one.
#include <wx/font.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "core/model/PasswordStrength.h"
#include "platform/CString.h"

class CXGradientZoneBar : public wxWindow {
public:
    enum TickStyle { TicksNone, TicksTop, TicksBottom, TicksBoth, TicksLines };
    enum TextAlign { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };
    enum TextVAlign { AlignTop = 0, AlignBottom = 1, AlignMiddle = 2 };
    enum TooltipMode { TipNone, TipText, TipPosition, TipTextPosition, TipPositionText };
    // The background colour that means no background fill.
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;

    CXGradientZoneBar() = default;
    // False without a parent.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void SetZones(const std::vector<GradientZone>& zones, bool redraw = true);
    const std::vector<GradientZone>& GetZones() const { return m_zones; }
    void SetPos(int percent);
    int GetPos() const { return m_position; }
    void SetBarText(const CString& text);
    const CString& GetBarText() const { return m_text; }
    void SetTooltipText(const CString& text);
    void SetTooltipMode(int mode);
    void SetTextColour(uint32_t rgb);
    uint32_t GetTextColourRgb() const { return m_textColour; }
    void SetBackgroundRgb(uint32_t rgb);
    void SetTickColour(uint32_t rgb);
    void SetTicks(int style, int ticksPerZone, int shortLength = 4, int longLength = 8);
    void SetVertical(bool vertical);
    void SetTextAlignment(int horizontal, int vertical);
    void SetTextAngle(int degrees);
    // The font by face name and size in points (an empty name keeps the current face).
    bool SetFontByName(const CString& face, int points, bool redraw = true);

    // Coloured strength mode: one zone of the level's colour, white text, position 100.
    void ShowStrengthLevel(StrengthLevel level);

private:
    void OnPaint(wxPaintEvent& event);
    void UpdateTooltip();

    uint32_t m_textColour = 0xFFFFFF;
    uint32_t m_background = 0;
    uint32_t m_tickColour = 0;
    std::vector<GradientZone> m_zones;
    int m_ticksPerZone = 10;
    int m_shortTick = 4;
    int m_longTick = 8;
    int m_position = 100;
    CString m_text;
    CString m_tooltip;
    bool m_vertical = false;
    int m_angle = 0;
    int m_tickStyle = TicksNone;
    int m_hAlign = AlignLeft;
    int m_vAlign = AlignMiddle;
    int m_tooltipMode = TipNone;
    wxFont m_font;
};
