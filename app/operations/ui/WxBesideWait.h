#pragma once
// The wait of a window while work runs beside it: a nested event loop runs the window's events
// (Cancel, questions the work asks, redraws) until the work has ended.
#include "app/operations/BesideRun.h"

namespace Tresora::UI {

class WxBesideWait : public BesideWait {
public:
    // Off the GUI thread or without an application it waits as QuietWait does.
    void Wait(const std::function<bool()>& finished, const std::function<void()>& tick) override;
    void Wake() override;

private:
    QuietWait m_quiet;
};

}  // namespace Tresora::UI
