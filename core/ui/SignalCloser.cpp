#include "core/ui/SignalCloser.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <vector>

#include <glib-unix.h>

#include "platform/GLibHandles.h"

namespace Tresora::UI {

namespace {
// How soon a dialog or window that refused is asked again.
constexpr int kAskAgainMs = 200;
}  // namespace

// GLib watches the session end's descriptor, so the close starts in whichever loop runs (the
// main loop, a modal dialog's, a native message box's).
struct SignalCloser::Wake {
    Tresora::Platform::GSourcePtr source;
};

SignalCloser::SignalCloser(bool holdProgram) : m_wake(std::make_unique<Wake>()), m_again(this) {
    Tresora::Batch::InstallSessionEnd();
    if (holdProgram) m_hold.emplace();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseStep(); });
    const int fd = Tresora::Batch::SessionEndDescriptor();
    if (fd < 0) return;
    m_wake->source.reset(g_unix_fd_source_new(fd, G_IO_IN));
    g_source_set_callback(
        m_wake->source.get(),
        G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer self) -> gboolean {
            auto* closer = static_cast<SignalCloser*>(self);
            closer->m_again.Start(kAskAgainMs);
            closer->CloseStep();
            return G_SOURCE_REMOVE;
        }),
        this, nullptr);
    g_source_attach(m_wake->source.get(), nullptr);
}

SignalCloser::~SignalCloser() {
    m_again.Stop();
}

void SignalCloser::CloseStep() {
    if (!Tresora::Batch::SessionEndRequested()) return;
    // A dialog's loop ends once the code running inside it returns, so one at a time, the
    // innermost first; the window that opened it closes only after it has returned.
    const std::vector<wxDialog*> open = m_dialogs.Showing();
    if (!open.empty()) {
        if (!ModalDialogs::CancelNative(open.front())) open.front()->Close();
        return;
    }
    // Then every window that shows, the program's top window last.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    std::vector<wxWeakRef<wxWindow>> shown;
    for (wxWindow* window : wxTopLevelWindows)
        if (window != top && window->IsShown() && !window->IsBeingDeleted()) shown.emplace_back(window);
    if (top && !top->IsBeingDeleted()) shown.emplace_back(top);
    for (const wxWeakRef<wxWindow>& window : shown)
        if (window) window->Close(false);
}

}  // namespace Tresora::UI
