#pragma once
// The main window's tests lock it only by command: the virtual display they share goes idle
// over a long run, and its idle time would lock a window, and close it, in the middle of a test.
#include <cstdint>

#include "app/library/InactivityLock.h"

namespace ShellWindowTest {

class NeverIdle : public Tresora::UI::IdleSource {
public:
    uint64_t IdleMilliseconds() override { return 0; }
};

inline Tresora::UI::IdleSource* NoIdleTime() {
    static NeverIdle idle;
    return &idle;
}

}  // namespace ShellWindowTest
