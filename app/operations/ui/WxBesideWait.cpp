#include "app/operations/ui/WxBesideWait.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace Tresora::UI {

namespace {

// How often the loop looks whether the work has ended; every other look also ticks.
constexpr int kLookMs = int(kBesideTick.count()) / 2;

}  // namespace

void WxBesideWait::Wait(const std::function<bool()>& finished, const std::function<void()>& tick) {
    if (!wxTheApp || !wxIsMainThread()) {
        m_quiet.Wait(finished, tick);
        return;
    }
    wxGUIEventLoop loop;
    struct Look : wxTimer {
        std::function<void()> notify;
        void Notify() override { notify(); }
    } look;
    bool ticking = false;
    unsigned looks = 0;
    look.notify = [&] {
        // The loop is left only while it is the innermost one: a box the user opened in it
        // (the question of Cancel) ends first.
        if (finished()) {
            if (wxEventLoopBase::GetActive() == &loop) loop.Exit();
            return;
        }
        if (!tick || ticking || ++looks % 2 != 0) return;
        ticking = true;
        tick();
        ticking = false;
    };
    look.Start(kLookMs);
    if (!finished()) loop.Run();
    look.Stop();
}

void WxBesideWait::Wake() {
    m_quiet.Wake();
    wxWakeUpIdle();
}

}  // namespace Tresora::UI
