#include "app/shell/ui/SignalCloser.h"

#include <signal.h>

#include <wx/app.h>
#include <wx/toplevel.h>

#include <atomic>

#include "core/batch/SessionEnd.h"

namespace Tresora::UI {

namespace {
std::atomic<bool> g_pending{false};
// The batch run in flight, if any, stops at its next safe point; the close follows it.
extern "C" void OnSignal(int) {
    g_pending.store(true);
    Tresora::Batch::RequestSessionEnd();
}
}  // namespace

SignalCloser::SignalCloser() : m_timer(this) {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &action, nullptr);
    Bind(wxEVT_TIMER, &SignalCloser::OnTimer, this);
    m_timer.Start(200);
}

SignalCloser::~SignalCloser() { m_timer.Stop(); }

bool SignalCloser::Pending() { return g_pending.load(); }

void SignalCloser::OnTimer(wxTimerEvent&) {
    if (!g_pending.load() || !wxTheApp) return;
    wxWindow* top = wxTheApp->GetTopWindow();
    if (top && !top->IsBeingDeleted()) top->Close(false);
}

}  // namespace Tresora::UI
