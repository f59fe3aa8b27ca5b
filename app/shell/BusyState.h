#pragma once
// The busy state of the main frame's status bar: what the total-progress bar, its label and
// the Cancel pane show, whether the bar runs as an animation, and whether the ribbon and the
// library pane take input. The frame draws what this says.
#include "platform/CString.h"

namespace Tresora::Shell {

class BusyState {
public:
    static constexpr int kRange = 500;

    // Animated bar (range 0..500, position kept), label shown, Cancel hidden, interface off.
    void StartBusy(const CString& label);
    // Interface on, animation stopped, label, bar and Cancel hidden. The bar stays in its
    // infinite mode.
    void StopBusy();
    // The bar's infinite mode follows animate; the animation runs only while shown and animated.
    // Label and bar follow show; Cancel needs show and showCancel. The interface is untouched.
    void ShowProgress(bool show, bool animate, bool showCancel);
    void EnableInterface() { m_interfaceEnabled = true; }
    void DisableInterface() { m_interfaceEnabled = false; }
    // One step of the animation: the tick moves on, wrapping to 0 above 500.
    void Tick();

    bool IsInfinite() const { return m_infinite; }
    bool IsAnimating() const { return m_animating; }
    bool IsLabelShown() const { return m_labelShown; }
    bool IsBarShown() const { return m_barShown; }
    bool IsCancelShown() const { return m_cancelShown; }
    bool IsInterfaceEnabled() const { return m_interfaceEnabled; }
    int GetTick() const { return m_tick; }
    int GetRangeUpper() const { return m_rangeUpper; }
    const CString& GetLabel() const { return m_label; }

private:
    bool m_infinite = false;
    bool m_animating = false;
    bool m_labelShown = false;
    bool m_barShown = false;
    bool m_cancelShown = false;
    bool m_interfaceEnabled = true;
    int m_tick = 0;
    int m_rangeUpper = 100;
    CString m_label;
};

}  // namespace Tresora::Shell
