#pragma once
// The idle time of a main window under test: a user who has just touched the keyboard. The
// X server's own idle time grows through a run of the suite (nobody types on the virtual
// display), and past the "timeouttime" minute the inactivity lock would lock, and with no
// logon close, the window in the middle of a test.
#include "app/library/InactivityLock.h"

namespace ShellTest {

struct ActiveUser : Tresora::UI::IdleSource {
    uint64_t IdleMilliseconds() override { return 0; }
};

}  // namespace ShellTest
