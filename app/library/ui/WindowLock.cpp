/*
 * Carries out what the inactivity lock asks for in the windowed program and tells it how long the
 * user has been idle. The lock calls back through the LockHost methods: the windows are hidden,
 * the logon runs, then they are shown again or the main window is closed. Hiding cancels the modal
 * dialogs, which stay in m_waiting until their loops have returned, and the close is held back
 * until that list is empty.
 */
#include "app/library/ui/WindowLock.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "core/settings/RegistrySettings.h"
#include "app/library/ui/XIdleSource.h"

namespace Tresora::UI {

namespace {

bool IsUserInput(wxEventType type) {
    return type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR ||
           type == wxEVT_MOTION || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP ||
           type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_RIGHT_UP || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK ||
           type == wxEVT_MOUSEWHEEL || type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN;
}

}  // namespace

OwnInputIdleSource::OwnInputIdleSource() { wxEvtHandler::AddFilter(this); }

OwnInputIdleSource::~OwnInputIdleSource() { wxEvtHandler::RemoveFilter(this); }

int OwnInputIdleSource::FilterEvent(wxEvent& event) {
    if (IsUserInput(event.GetEventType())) Touch();
    // The filter only watches: skipping lets the event go on to its normal handlers.
    return Event_Skip;
}

WindowLock::WindowLock(wxWindow* mainWindow, Seams seams)
    : m_main(mainWindow),
      m_seams(std::move(seams)),
      m_timer(this, InactivityLock::kTimerId),
      m_lock(*this, *this) {
    m_idle = m_seams.idle;
    if (!m_idle) {
        m_xIdle = std::make_unique<XIdleSource>();
        if (m_xIdle->Available()) {
            m_idle = m_xIdle.get();
        } else {
            m_xIdle.reset();
            m_ownInput = std::make_unique<OwnInputIdleSource>();
            m_idle = m_ownInput.get();
        }
    }
    m_dialogs.returned = [this](wxDialog* dialog) { DialogReturned(dialog); };
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_lock.CheckInactivity(); },
         InactivityLock::kTimerId);
}

WindowLock::~WindowLock() {
    m_timer.Stop();
    // The callback uses m_waiting, which is destroyed before m_dialogs, so it must be gone before
    // the members are.
    m_dialogs.returned = nullptr;
}

bool WindowLock::TimeoutOn() {
    if (m_seams.timeoutOn) return m_seams.timeoutOn();
    return RegistrySettings::Instance().timeout.read() != 0;
}

int WindowLock::TimeoutMinutes() {
    if (m_seams.timeoutMinutes) return m_seams.timeoutMinutes();
    // Capped so that the value fits an int: a stored 4294967295 gives 1073741824, not a negative
    // number.
    return int(std::min<unsigned long>(RegistrySettings::Instance().timeouttime.read(), 1u << 30));
}

void WindowLock::StartTimer(int periodMs) { m_timer.Start(periodMs); }

void WindowLock::StopTimer() { m_timer.Stop(); }

void WindowLock::ForgetSecrets() {
    if (m_seams.forgetSecrets) m_seams.forgetSecrets();
}

void WindowLock::CancelDialogs() {
    // The innermost first: each one's loop ends once the code running inside it returns.
    for (wxDialog* dialog : m_dialogs.Showing()) {
        if (!ModalDialogs::CancelNative(dialog)) dialog->EndModal(wxID_CANCEL);
        m_waiting.emplace_back(dialog);
    }
}

void WindowLock::HideWindows() {
    CancelDialogs();
    m_hidden.clear();
    for (wxWindow* window : wxTopLevelWindows) {
        // Windows already hidden are left out, so ShowWindows does not bring them up. The list
        // holds weak references, as a window may be destroyed before then.
        if (!window->IsShown()) continue;
        m_hidden.emplace_back(window);
        window->Hide();
    }
}

// Without a logon the answer is 4, which is not the 3 that means logged on, so the lock goes on to
// close the program.
int WindowLock::Logon() { return m_seams.logon ? m_seams.logon() : 4; }

void WindowLock::ShowWindows() {
    for (const auto& window : m_hidden)
        if (window) window->Show();
    m_hidden.clear();
    if (m_main) {
        m_main->Enable();
        m_main->Show();
        m_main->Raise();
    }
}

void WindowLock::ReopenNotes() {
    if (m_seams.reopenNotes) m_seams.reopenNotes();
}

void WindowLock::RunTimeoutSettings() {
    if (m_seams.timeoutSettings) m_seams.timeoutSettings();
}

void WindowLock::CloseMain() {
    m_closePending = true;
    CloseWhenDialogsReturned();
}

void WindowLock::DialogReturned(wxDialog* dialog) {
    std::erase_if(m_waiting, [dialog](const wxWeakRef<wxDialog>& d) { return !d || d.get() == dialog; });
    if (m_closePending) CloseWhenDialogsReturned();
}

void WindowLock::CloseWhenDialogsReturned() {
    std::erase_if(m_waiting, [](const wxWeakRef<wxDialog>& d) { return !d; });
    if (!m_waiting.empty()) return;  // the last one to return calls again
    // Posted: it runs once the code that opened the dialogs has gone on. A dialog opened
    // meanwhile is cancelled in its turn before the window closes.
    CallAfter([this] {
        // Several of these calls can be queued; the one that closes the window clears the flag,
        // and the rest then do nothing.
        if (!m_closePending) return;
        CancelDialogs();
        std::erase_if(m_waiting, [](const wxWeakRef<wxDialog>& d) { return !d; });
        if (!m_waiting.empty()) return;
        m_closePending = false;
        if (m_main) m_main->Close();
    });
}

}  // namespace Tresora::UI
