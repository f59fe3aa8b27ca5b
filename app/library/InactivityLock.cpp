/*
 * Checks the idle time on each timer tick, locks the library once the limit is passed, and
 * switches between the library and notes panels. m_locking spans the lock up to the end of the
 * logon, so ticks are ignored and the timer stays off until then. Only logon answer 3 brings the
 * windows back; any other closes the main window.
 */
#include "app/library/InactivityLock.h"

#include <algorithm>

namespace Tresora::UI {

uint64_t InputStampIdleSource::IdleMilliseconds() {
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_last);
    return idle.count() < 0 ? 0 : static_cast<uint64_t>(idle.count());
}

void InactivityLock::Stop() {
    m_host.StopTimer();
    m_running = false;
}

void InactivityLock::RestartInactivityTimer() {
    Stop();
    // While the lock runs the timer stays off; the lock restarts it after a good logon.
    if (m_locking || !m_host.TimeoutOn()) return;
    m_host.StartTimer(kPeriodMs);
    m_running = true;
}

void InactivityLock::CheckInactivity() {
    if (m_locking || !m_running || !m_host.TimeoutOn()) return;
    uint64_t seconds = m_idle.IdleMilliseconds() / 1000;
    uint64_t minutes = static_cast<uint64_t>(std::max(1, m_host.TimeoutMinutes()));
    // Whole seconds are compared, so a 5-minute limit locks at 301 s, not at 300. A setting below
    // 1 counts as one minute.
    if (seconds > minutes * 60) {
        Stop();
        LockLibrary();
    }
}

void InactivityLock::LockLibrary() {
    if (m_locking) return;
    m_locking = true;
    m_host.ForgetSecrets();
    Stop();
    m_host.HideWindows();
    int answer = m_host.Logon();
    // Cleared before the restart below, which would otherwise leave the timer off.
    m_locking = false;
    if (answer != 3) {
        m_host.CloseMain();
        return;
    }
    m_host.ShowWindows();
    RestartInactivityTimer();
    if (m_notesShown) m_host.ReopenNotes();
}

void InactivityLock::ShowTimeoutSettings() {
    Stop();
    m_host.RunTimeoutSettings();
    RestartInactivityTimer();
}

void PanelSwitcher::ShowNotesPanel(bool showNotes) {
    if (!showNotes) {
        m_notesShown = false;
    } else if (!m_notesShown) {
        // Cancelling the question leaves the shown panel and the stored setting as they were.
        if (m_host.NotesLocation() == "-" && !m_host.AskNotesLocation()) return;
        m_host.OpenNotes();
        m_notesShown = true;
    }
    m_host.ShowNotesList(showNotes);
    m_host.ShowLibraryList(!showNotes);
    m_host.ActivateRibbonCategory(showNotes ? "Notes" : "Library");
    m_panelShown = showNotes ? 1 : 0;
    m_host.ShowTreePane(!showNotes);
    m_host.WriteMainView(m_panelShown);
}

}  // namespace Tresora::UI
