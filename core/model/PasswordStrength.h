#pragma once
// The password strength rule: a score from the length and the kinds of characters, a level
// with its label, and the common-password check. No window is involved.
#include <cstdint>
#include <string_view>

// 0 empty, 1 common, 2 too short or very weak, 3 weak, 4 fair, 5 good, 6 strong.
using StrengthLevel = int;

// The score a common password gets.
inline constexpr int kCommonPasswordScore = 666;

struct PasswordRating {
    int score = -100;
    StrengthLevel level = 0;
    const char* label = "Enter a password";
};

// Rates a UTF-8 password. Characters, not bytes, are counted and classified (letters of any
// script by their case, the digits 0 to 9, everything else a symbol), without touching the
// process's locale; a byte that is not valid UTF-8 counts as one symbol.
PasswordRating RatePassword(std::string_view password);

// One zone of a strength bar: both colours (0xRRGGBB) and its share of the bar in percent.
struct GradientZone {
    std::uint32_t startColour;
    std::uint32_t endColour;
    int percent;
};

// The one-colour zone that shows each level on a strength bar.
extern const GradientZone StrengthZoneColours[7];
