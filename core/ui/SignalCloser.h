#pragma once
// Ends a windowed program on SIGTERM, SIGHUP and SIGINT the way the user would, through the
// session end's handlers (SessionEnd): a batch run or edit session in flight stops at its next
// safe point, every modal dialog is closed, the innermost first (a message box answers
// Cancel, a dialog closes as by its close button), and then every window that shows is asked
// to close, the top window last, with everything closing saves. A dialog or window that refuses while its work runs is asked
// again until it closes. Each program with windows keeps one while they show.
#include <wx/event.h>
#include <wx/timer.h>

#include <memory>
#include <optional>

#include "core/batch/SessionEnd.h"
#include "core/ui/ModalDialogs.h"

namespace Tresora::UI {

class SignalCloser : public wxEvtHandler {
public:
    // holdProgram: the program counts as an operation in flight while the closer lives, so
    // that a signal waits for its windows' close; it ends by the signal once the closer is
    // gone. Without it a signal ends the program at once unless an operation is in flight.
    explicit SignalCloser(bool holdProgram = false);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    // One step of the close: the innermost dialog, else the top window.
    void CloseStep();

    ModalDialogs m_dialogs;
    std::optional<Tresora::Batch::RunInFlight> m_hold;
    struct Wake;
    std::unique_ptr<Wake> m_wake;
    wxTimer m_again;
};

}  // namespace Tresora::UI
