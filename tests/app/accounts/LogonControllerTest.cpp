// The logon's attempt count and lockout, on a fake clock.
#include <gtest/gtest.h>

#include "app/accounts/LogonController.h"

namespace A = Tresora::Accounts;
using Outcome = A::LogonController::Outcome;

namespace {

// Both lambdas capture this, so a Fixture must stay where it was built; changing code or now
// steers the controller already made.
struct Fixture {
    int64_t now = 1000;
    int code = -5;  // what the check answers for a wrong password
    A::LogonController controller{
        [this](const CString& p) { return p == "right" ? 0 : code; }, [this] { return now; }};
};

TEST(LogonControllerTest, FiveWrongThenLockoutForAMinute) {
    Fixture f;
    CString message;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.controller.Submit("wrong", message), Outcome::TryAgain);
        EXPECT_EQ(message, A::LogonController::kIncorrect);
    }
    // Acceptance does not clear the count: the wrong password that follows is the sixth failure
    // and locks the logon.
    EXPECT_EQ(f.controller.Submit("right", message), Outcome::Accepted);  // 5 wrong still pass
    EXPECT_EQ(f.controller.Submit("wrong", message), Outcome::LockedOut);
    EXPECT_NE(message.find("Too many logon attempts."), CString::npos);
    EXPECT_NE(message.find("attacks on your Tresora 2 Professional you"), CString::npos);
    // At 59999 ms even the right password is refused; one more millisecond completes the minute.
    f.now += 59999;
    EXPECT_FALSE(f.controller.LockoutOver());
    EXPECT_EQ(f.controller.Submit("right", message), Outcome::LockedOut);
    f.now += 1;
    EXPECT_TRUE(f.controller.LockoutOver());
}

TEST(LogonControllerTest, RightAfterFourWrongAndOtherCodesUncounted) {
    Fixture f;
    CString message;
    for (int i = 0; i < 4; ++i) f.controller.Submit("wrong", message);
    // Only the code -5 counts as a failed attempt. Were these three counted too, the total would
    // be 7, and the right password would meet a lockout.
    f.code = -10;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.controller.Submit("x", message), Outcome::TryAgain);
        EXPECT_NE(message, A::LogonController::kIncorrect);
        EXPECT_FALSE(message.empty());
    }
    EXPECT_EQ(f.controller.FailedAttempts(), 4);
    EXPECT_EQ(f.controller.Submit("right", message), Outcome::Accepted);
}

}  // namespace
