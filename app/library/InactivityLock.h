#pragma once
// The inactivity lock without a window: the 500 ms check timer, the idle test against the
// "timeout" and "timeouttime" settings, and the lock itself (secrets forgotten, every window
// hidden, the logon asked again, the program closed when it fails). It is the library view's
// InactivityTimer, so every busy scope stops it.
#include <chrono>
#include <cstdint>

#include "platform/CString.h"
#include "app/library/InactivityTimer.h"

namespace Tresora::UI {

// How long the user has given no input.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    virtual uint64_t IdleMilliseconds() = 0;
};

// Idle time since the last Touch on the steady clock: the stand-in where the display server
// cannot tell (the program's own input events call Touch).
class InputStampIdleSource : public IdleSource {
public:
    using Clock = std::chrono::steady_clock;
    InputStampIdleSource() : m_last(Clock::now()) {}
    void Touch() { m_last = Clock::now(); }
    uint64_t IdleMilliseconds() override;

private:
    Clock::time_point m_last;
};

// What the lock needs of the program.
class LockHost {
public:
    virtual ~LockHost() = default;
    // The "timeout" switch and the "timeouttime" minutes.
    virtual bool TimeoutOn() = 0;
    virtual int TimeoutMinutes() = 0;
    // The periodic check timer (one id, 57385).
    virtual void StartTimer(int periodMs) = 0;
    virtual void StopTimer() = 0;
    // Marks the account logged off, clears the cached master password and unloads the notes.
    virtual void ForgetSecrets() = 0;
    // Ends every modal dialog and hides every top-level window.
    virtual void HideWindows() = 0;
    // The logon; 3 means logged on.
    virtual int Logon() = 0;
    // Shows and enables the main window again.
    virtual void ShowWindows() = 0;
    // Opens the notes store again (only while the notes panel shows).
    virtual void ReopenNotes() = 0;
    // Closes the main window once the dialogs that were open have returned; the exit saves run.
    virtual void CloseMain() = 0;
    // The time-out settings dialog.
    virtual void RunTimeoutSettings() = 0;
};

class InactivityLock : public InactivityTimer {
public:
    static constexpr int kTimerId = 57385;
    static constexpr int kPeriodMs = 500;

    InactivityLock(LockHost& host, IdleSource& idle) : m_host(host), m_idle(idle) {}

    // InactivityTimer: the busy scopes stop and restart it.
    void Stop() override;
    void Restart() override { RestartInactivityTimer(); }

    // Stops the timer, then starts it again while "timeout" is on.
    void RestartInactivityTimer();
    // The timer's tick: locks once the user has been idle longer than the time-out.
    void CheckInactivity();
    void LockLibrary();
    // The time-out settings dialog with the timer stopped while it is open.
    void ShowTimeoutSettings();

    bool TimerRunning() const { return m_running; }
    bool Locking() const { return m_locking; }
    void SetNotesShown(bool shown) { m_notesShown = shown; }

private:
    LockHost& m_host;
    IdleSource& m_idle;
    bool m_running = false;
    bool m_locking = false;
    bool m_notesShown = false;
};

// Switches the view between the library and the secure-notes panel.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    // The "noteloc" setting.
    virtual CString NotesLocation() = 0;
    // The notes-location question; false when cancelled.
    virtual bool AskNotesLocation() = 0;
    // Opens the notes store and fills the notes list.
    virtual void OpenNotes() = 0;
    virtual void ShowNotesList(bool show) = 0;
    // The header bar and the file list.
    virtual void ShowLibraryList(bool show) = 0;
    virtual int ActivateRibbonCategory(const CString& name) = 0;
    // The library tree pane, when the main frame has one.
    virtual void ShowTreePane(bool show) = 0;
    // The "mainview" setting.
    virtual void WriteMainView(int panel) = 0;
};

class PanelSwitcher {
public:
    explicit PanelSwitcher(PanelHost& host) : m_host(host) {}
    void ShowNotesPanel(bool showNotes);
    int PanelShown() const { return m_panelShown; }
    bool NotesShown() const { return m_notesShown; }

private:
    PanelHost& m_host;
    int m_panelShown = 0;
    bool m_notesShown = false;
};

}  // namespace Tresora::UI
