/*
 * Lets the GUI thread handle waiting events in the middle of long work, through the active event
 * loop or a temporary one. The re-entrancy flag needs no lock because other threads return before
 * reaching it.
 */
#include "core/ui/GuiMessagePump.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

#include <memory>

#include "core/progress/PumpWaitingMessages.h"
#include "platform/ScopeGuard.h"

namespace Tresora::UI {

int GuiPumpWaitingMessages() {
    if (!wxTheApp || !wxIsMainThread()) return 0;
    static bool pumping = false;
    if (pumping) return 0;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->IsYielding()) return 0;
    pumping = true;
    // Clears the flag on every way out, an exception included; otherwise later pumps would do
    // nothing.
    const Tresora::Platform::ScopeGuard guard([] { pumping = false; });
    // Outside a running loop (start-up code, tests) a temporary loop does the yielding.
    std::unique_ptr<wxEventLoopBase> temporary;
    // Declared after the loop so that it is destroyed first, restoring the previous active loop
    // before the temporary one is freed.
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!loop) {
        temporary = std::make_unique<wxGUIEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(temporary.get());
        loop = temporary.get();
    }
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    return 0;
}

void InstallGuiMessagePump() {
    Tresora::SetMessagePump([] { GuiPumpWaitingMessages(); });
}

}  // namespace Tresora::UI
