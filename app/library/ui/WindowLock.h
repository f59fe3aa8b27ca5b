#pragma once
// The inactivity lock in the windowed program: the check timer (57385, every 500 ms), the
// idle time (the X server's; where it cannot tell, this program's own key and mouse input),
// and the lock's windows. Before the logon shows, every modal dialog is cancelled and every
// top-level window hidden, so no secret stays on screen. A good logon shows the windows again
// and restarts the timer; after a failed one the main window closes (its exit saves run) once
// the cancelled dialogs have returned to the code that opened them.
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/library/InactivityLock.h"
#include "core/ui/ModalDialogs.h"

class wxDialog;
class wxWindow;

namespace Tresora::UI {

class XIdleSource;

// Idle time since this program's last key or mouse input: every such event of the
// application stamps it while the source lives.
class OwnInputIdleSource : public InputStampIdleSource, private wxEventFilter {
public:
    OwnInputIdleSource();
    ~OwnInputIdleSource() override;
    OwnInputIdleSource(const OwnInputIdleSource&) = delete;
    OwnInputIdleSource& operator=(const OwnInputIdleSource&) = delete;

private:
    int FilterEvent(wxEvent& event) override;
};

class WindowLock : public wxEvtHandler, private LockHost, private IdleSource {
public:
    struct Seams {
        // The logon; 3 means logged on. Without one a lock closes the program.
        std::function<int()> logon;
        // Marks the account logged off and clears the cached master password and the notes.
        std::function<void()> forgetSecrets;
        // Opens the notes store again after a good logon while the notes panel shows.
        std::function<void()> reopenNotes;
        // The time-out settings dialog.
        std::function<void()> timeoutSettings;
        // The "timeout" and "timeouttime" settings unless given here.
        std::function<bool()> timeoutOn;
        std::function<int()> timeoutMinutes;
        // The idle time unless given here: the X server's, else the program's own input.
        IdleSource* idle = nullptr;
    };

    WindowLock(wxWindow* mainWindow, Seams seams);
    ~WindowLock() override;
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

    // The lock itself: the library view's InactivityTimer and the commands.
    InactivityLock& Lock() { return m_lock; }
    const wxTimer& Timer() const { return m_timer; }
    // True where the display server cannot tell the session's idle time.
    bool UsesOwnInput() const { return m_ownInput != nullptr; }

private:
    // IdleSource: the chosen source's answer.
    uint64_t IdleMilliseconds() override { return m_idle->IdleMilliseconds(); }

    // LockHost
    bool TimeoutOn() override;
    int TimeoutMinutes() override;
    void StartTimer(int periodMs) override;
    void StopTimer() override;
    void ForgetSecrets() override;
    void HideWindows() override;
    int Logon() override;
    void ShowWindows() override;
    void ReopenNotes() override;
    void CloseMain() override;
    void RunTimeoutSettings() override;

    // Ends the modal dialogs that are showing; they return wxID_CANCEL.
    void CancelDialogs();
    void DialogReturned(wxDialog* dialog);
    // Closes the main window now that nothing modal is left; else cancels and waits again.
    void CloseWhenDialogsReturned();

    wxWeakRef<wxWindow> m_main;
    Seams m_seams;
    std::unique_ptr<XIdleSource> m_xIdle;
    std::unique_ptr<OwnInputIdleSource> m_ownInput;
    IdleSource* m_idle = nullptr;
    ModalDialogs m_dialogs;  // kept, so the lock can cancel them and wait for them
    std::vector<wxWeakRef<wxDialog>> m_waiting;  // cancelled, not yet returned
    std::vector<wxWeakRef<wxWindow>> m_hidden;
    bool m_closePending = false;
    wxTimer m_timer;
    InactivityLock m_lock;
};

}  // namespace Tresora::UI
