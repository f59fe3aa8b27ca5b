#pragma once
// What the logon dialog does with a typed password: checks it, counts wrong ones, and after
// too many locks the user out for a while. The clock is injected so that a test can step time.
#include <cstdint>
#include <functional>

#include "platform/CString.h"

namespace Tresora::Accounts {

class LogonController {
public:
    static constexpr int kAllowedFailures = 5;
    static constexpr int64_t kLockoutMilliseconds = 60000;
    static constexpr char kIncorrect[] =
        "The password you have entered is incorrect.\n\nPlease enter the correct password and "
        "try again.";
    // Formatted with the product's title.
    static constexpr char kTooMany[] =
        "Too many logon attempts.\t\n\t\nTo prevent brute force attacks on your %s you will have "
        "to wait 1 minute before you can attempt to login again.";

    using Verify = std::function<int(const CString& password)>;
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    enum class Outcome {
        Accepted,   // the dialog ends with OK
        TryAgain,   // show the message (if any) and keep the dialog open
        LockedOut,  // show the message, hide the dialog and wait for LockoutOver
    };

    LogonController(Verify verify, Clock clock, int64_t lockoutMilliseconds = kLockoutMilliseconds);

    Outcome Submit(const CString& password, CString& message);
    bool IsLockedOut() const { return m_locked; }
    // True once the lockout has lasted its time; the dialog then ends with Cancel.
    bool LockoutOver() const;
    int FailedAttempts() const { return m_failed; }

private:
    Verify m_verify;
    Clock m_clock;
    int64_t m_lockout;
    int m_failed = 0;
    bool m_locked = false;
    int64_t m_lockedAt = 0;
};

// A monotonic clock in milliseconds.
int64_t SteadyMilliseconds();

}  // namespace Tresora::Accounts
