#include "core/ui/GuiProgressProxy.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <mutex>

namespace Tresora::UI {

// What the worker stored and the GUI thread has not shown yet, guarded by the mutex; the
// target is used on the GUI thread only, and only while alive holds.
struct GuiProgressProxy::State {
    std::mutex mutex;
    ProgressItem* target = nullptr;
    bool alive = true;
    bool pending = false;  // an application is posted and has not run yet
    bool showDirty = false, rangeDirty = false, posDirty = false, labelDirty = false;
    int show = 0, lower = 0, upper = 100, pos = 0;
    CString label;

    void Apply() {
        bool showNow, rangeNow, posNow, labelNow;
        int shown, low, up, at;
        CString text;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = false;
            if (!alive || !target) return;
            showNow = showDirty, rangeNow = rangeDirty, posNow = posDirty, labelNow = labelDirty;
            showDirty = rangeDirty = posDirty = labelDirty = false;
            shown = show, low = lower, up = upper, at = pos;
            if (labelNow) text = label;
        }
        if (showNow) target->Show(shown);
        if (rangeNow) target->SetRange(low, up);
        if (posNow) target->SetPos(at);
        if (labelNow) target->SetLabelText(text);
    }
};

GuiProgressProxy::GuiProgressProxy(ProgressItem* target) : m_state(std::make_shared<State>()) {
    m_state->target = target;
}

GuiProgressProxy::~GuiProgressProxy() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->alive = false;
}

template <class F>
void GuiProgressProxy::Store(F change) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        change(*m_state);
        if (wxTheApp && !wxIsMainThread()) {
            if (m_state->pending) return;  // the one posted shows this change too
            m_state->pending = true;
            // The state outlives the proxy: an application that runs after it has gone does
            // nothing.
            wxTheApp->CallAfter([state = m_state] { state->Apply(); });
            return;
        }
    }
    Apply();
}

void GuiProgressProxy::StepIt() {
    Store([](State& s) { ++s.pos, s.posDirty = true; });
}

void GuiProgressProxy::Show(int show) {
    Store([show](State& s) { s.show = show, s.showDirty = true; });
}

void GuiProgressProxy::SetPos(int pos) {
    Store([pos](State& s) { s.pos = pos, s.posDirty = true; });
}

void GuiProgressProxy::SetRange(int lower, int upper) {
    Store([=](State& s) { s.lower = lower, s.upper = upper, s.rangeDirty = true; });
}

void GuiProgressProxy::SetLabelText(CString text) {
    Store([&text](State& s) { s.label = std::move(text), s.labelDirty = true; });
}

void GuiProgressProxy::Apply() { m_state->Apply(); }

}  // namespace Tresora::UI
