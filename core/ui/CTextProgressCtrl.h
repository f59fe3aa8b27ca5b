#pragma once
// The progress bar of the dialogs: paints the filled and empty parts itself, off-screen, with
// the percentage centred across the bar in colours that invert where the bar passes under
// the text, and can run as an endless animation driven by a timer.
#include <wx/control.h>
#include <wx/timer.h>

#include <atomic>

#include "core/model/TextProgressState.h"

namespace Tresora::UI {

class CTextProgressCtrl : public wxControl {
public:
    // Two-step creation: the control has no window until Create.
    CTextProgressCtrl();
    CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);
    ~CTextProgressCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Stores the position and redraws at once when the filled width changed by a pixel or
    // more; returns the previous position. Without a window: returns -1 and changes nothing.
    int SetPos(int pos);
    void SetRange(int lower, int upper) { m_state.SetRange(lower, upper); }
    int SetStep(int step) { return m_state.SetStep(step); }
    int StepIt() { return SetPos(m_state.Pos() + m_state.Step()); }
    int GetPos() const { return m_state.Pos(); }
    void GetRange(int& lower, int& upper) const {
        lower = m_state.Min();
        upper = m_state.Max();
    }
    void SetShowText(bool show);
    bool GetShowText() const { return m_showText; }

    // Starts timer-driven animation: every elapse milliseconds the position grows by
    // increment and wraps to 0 past 1000. A second start keeps the first period and
    // increment.
    void StartAnimation(int elapseMs, int increment);
    // Stops the animation and sets the position 0; does nothing when not animating.
    void StopAnimation();
    bool IsAnimating() const { return m_animating.load(); }

    // The text shown for the current position ("37%"), empty when no text is shown.
    virtual wxString GetDisplayText() const;
    // The filled width at the last redraw, -1 when unknown.
    int GetBarWidth() const { return m_state.LastBarWidth(); }

protected:
    wxSize DoGetBestSize() const override;

private:
    void Init();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    TextProgressState m_state;
    bool m_showText = true;
    wxColour m_barColour;
    wxColour m_backColour;
    wxColour m_textColour;
    wxColour m_textOnBarColour;
    std::atomic<bool> m_animating{false};
    int m_animationIncrement = 0;
    wxTimer m_timer;
};

}  // namespace Tresora::UI
