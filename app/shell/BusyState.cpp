/*
 * Keeps the status bar's state as plain values; nothing is drawn or timed here, so the owner must
 * read the getters after a change and call Tick itself.
 */
#include "app/shell/BusyState.h"

namespace Tresora::Shell {

void BusyState::StartBusy(const CString& label) {
    m_infinite = true;
    m_tick = 0;
    m_animating = true;
    m_labelShown = true;
    m_barShown = true;
    m_cancelShown = false;
    m_rangeUpper = kRange;
    m_label = label;
    m_interfaceEnabled = false;
}

void BusyState::StopBusy() {
    m_interfaceEnabled = true;
    m_animating = false;
    m_labelShown = false;
    m_barShown = false;
    m_cancelShown = false;
}

void BusyState::ShowProgress(bool show, bool animate, bool showCancel) {
    m_infinite = animate;
    if (show && animate) m_tick = 0;
    // Without animation the operation sets the position itself: no tick may overwrite it.
    m_animating = show && animate;
    m_labelShown = show;
    m_barShown = show;
    m_cancelShown = show && showCancel;
}

void BusyState::Tick() {
    // The upper bound itself is reached: from 499 the ticks run 500, 0, 1.
    ++m_tick;
    if (m_tick > kRange) m_tick = 0;
}

}  // namespace Tresora::Shell
