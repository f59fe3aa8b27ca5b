/*
 * Takes each password through Submit, which asks the supplied Verify function and turns its number
 * into an outcome and a message. Once locked, Submit stops asking, and LockoutOver compares the
 * clock with the time of locking.
 */
#include "app/accounts/LogonController.h"

#include <chrono>
#include <cstdio>

#include "core/util/TresoraResult.h"
#include "platform/Prompt.h"

namespace Tresora::Accounts {

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

LogonController::LogonController(Verify verify, Clock clock, int64_t lockoutMilliseconds)
    : m_verify(std::move(verify)), m_clock(std::move(clock)), m_lockout(lockoutMilliseconds) {}

LogonController::Outcome LogonController::Submit(const CString& password, CString& message) {
    message.clear();
    if (m_locked) return Outcome::LockedOut;
    const int r = m_verify(password);
    if (r == 0) return Outcome::Accepted;
    // Tested before counting: wrong passwords one to five bring the count to 5 and may be retried,
    // and the sixth locks.
    if (m_failed < kAllowedFailures) {
        if (r == -5) {
            ++m_failed;
            message = kIncorrect;
        } else {
            // Not a guess at the password: said, but not counted.
            message = Tresora::Utils::CTresoraResult::getStringResult(r);
            if (message.empty()) message = "An error occured";
        }
        return Outcome::TryAgain;
    }
    m_failed = 0;
    char text[512];
    snprintf(text, sizeof text, kTooMany, Tresora::Platform::kProductTitle);
    message = text;
    m_locked = true;
    // The wait runs from here, so with the default of 60000 a lock at 5000 is over at 65000.
    m_lockedAt = m_clock();
    return Outcome::LockedOut;
}

bool LogonController::LockoutOver() const {
    return m_locked && m_clock() - m_lockedAt >= m_lockout;
}

}  // namespace Tresora::Accounts
