#pragma once
// Ends the program on SIGTERM, SIGHUP and SIGINT the way the user would: the main window is
// asked to close, with everything closing saves. A batch run in flight stops at its next safe
// point (SessionEnd); a close refused while an operation runs is asked again until it succeeds.
#include <wx/timer.h>

namespace Tresora::UI {

class SignalCloser : public wxEvtHandler {
public:
    // Installs the signal handlers; the window is looked up afresh each time (the top window).
    SignalCloser();
    ~SignalCloser() override;

    // True once a signal came in.
    static bool Pending();

private:
    void OnTimer(wxTimerEvent& event);
    wxTimer m_timer;
};

}  // namespace Tresora::UI
