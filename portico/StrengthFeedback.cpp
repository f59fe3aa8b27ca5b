/*
 * Maps a strength score to a level picture and a sentence of advice through a chain of tests in
 * which the first match wins. Later tests give only their upper limit and rely on the earlier ones
 * for the lower, so the order matters.
 */
#include "portico/StrengthFeedback.h"

#include "core/model/PasswordStrength.h"
#include "portico/BitmapIds.h"

namespace Tresora::UI {

StrengthFeedback FeedbackForScore(int score) {
    // Must come before the range tests: this score is above 40 and would otherwise be called very
    // strong.
    if (score == kCommonPasswordScore)
        return {BmpStrengthCommon,
                "Your password is very common, it would be cracked almost instantly."};
    if (score < 0)
        return {BmpStrengthShort,
                "Your password is very short. The longer the password is the more secure it "
                "will be."};
    if (score <= 9)
        return {BmpStrengthShort,
                "Try making your password longer, including capitals, numbers or symbols."};
    if (score <= 19)
        return {BmpStrengthWeak,
                "Your password is weak. Try adding some numbers, symbols or capitals."};
    if (score <= 29)
        return {BmpStrengthFair, "Your password is fairly secure. Try adding a number or symbol."};
    if (score >= 40) return {BmpStrengthStrong, "Your password is very strong"};
    // Only 30 to 39 reaches this point.
    return {BmpStrengthGood,
            "Your password is good enough to safely gaurd your sensitive information."};
}

}  // namespace Tresora::UI
