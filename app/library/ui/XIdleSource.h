#pragma once
// The user's idle time as the X server counts it (any input of the session), through the
// screen-saver extension. Where the display is not X11 or the server lacks the extension,
// Available() is false and the caller falls back to stamping the program's own input.
#include "app/library/InactivityLock.h"

namespace Tresora::UI {

class XIdleSource : public IdleSource {
public:
    XIdleSource();
    ~XIdleSource() override;
    XIdleSource(const XIdleSource&) = delete;
    XIdleSource& operator=(const XIdleSource&) = delete;

    bool Available() const { return m_info != nullptr; }
    // 0 when the server cannot tell.
    uint64_t IdleMilliseconds() override;

private:
    void* m_display = nullptr;
    void* m_info = nullptr;
};

}  // namespace Tresora::UI
