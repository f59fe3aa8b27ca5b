#pragma once
// A progress item that a worker thread may drive. GTK widgets belong to the GUI thread: a call
// made on another thread is stored and shown there later, many changes coalesced into one
// redraw; a call made on the GUI thread goes straight through. The target is touched on the
// GUI thread only, and never once the proxy has gone.
#include <memory>

#include "core/progress/ProgressItem.h"

namespace Tresora::UI {

class GuiProgressProxy : public ProgressItem {
public:
    // The target is not owned and must outlive the proxy.
    explicit GuiProgressProxy(ProgressItem* target);
    ~GuiProgressProxy() override;
    GuiProgressProxy(const GuiProgressProxy&) = delete;
    GuiProgressProxy& operator=(const GuiProgressProxy&) = delete;

    void StepIt() override;
    void Show(int show) override;
    void SetPos(int pos) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int) override {}
    void SetLabelText(CString text) override;

    // Shows on the target what is stored and not shown yet (GUI thread).
    void Apply();

    struct State;

private:
    template <class F>
    void Store(F change);
    std::shared_ptr<State> m_state;
};

}  // namespace Tresora::UI
