#include <gtest/gtest.h>
#include <locale.h>

#include <set>
#include <string>

#include "core/model/CommonPasswords.h"
#include "core/model/PasswordStrength.h"

namespace {

struct StrengthCase {
    const char* password;
    int score;
    int level;
    const char* label;
};

class StrengthRule : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(StrengthRule, ScoresLevelsAndLabels) {
    const StrengthCase& c = GetParam();
    PasswordRating r = RatePassword(c.password);
    EXPECT_EQ(r.score, c.score) << c.password;
    EXPECT_EQ(r.level, c.level) << c.password;
    EXPECT_STREQ(r.label, c.label) << c.password;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, StrengthRule,
    ::testing::Values(
        StrengthCase{"", -100, 0, "Enter a password"},
        StrengthCase{"q", -100, 2, "Too Short"},
        StrengthCase{"Zq9!x", -100, 2, "Too Short"},  // bonuses do not count below six
        StrengthCase{"zqxjvk", -99, 2, "Very Weak"},  // six characters: -100 + 1
        StrengthCase{"zqxjvkw", 8, 2, "Very Weak"},   // seven lower-case letters
        StrengthCase{"zqxjvkwpmb", 11, 3, "Weak"},
        StrengthCase{"zqxjvkwpmb42", 20, 4, "Fair"},  // 12 + 1 + 5 + 2
        StrengthCase{"Zqxjvkwpmb42", 27, 4, "Fair"},
        StrengthCase{"Zqxjvkwpmb4!", 34, 5, "Good"},
        StrengthCase{"XYZ!q@w#e123rty", 49, 6, "Strong"},
        // Exact, case-sensitive look-up in the common list, whatever the length.
        StrengthCase{"password", 666, 1, "Common"},
        StrengthCase{"1234", 666, 1, "Common"},
        StrengthCase{"Password", 16, 3, "Weak"}));

INSTANTIATE_TEST_SUITE_P(
    NonAscii, StrengthRule,
    ::testing::Values(
        // Characters are counted, not bytes: six accented letters are six, not twelve.
        StrengthCase{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", -99, 2, "Very Weak"},
        // Cyrillic lower case and two digits: 8 + 1 + 5 + 2 (by bytes it would be 22, Fair).
        StrengthCase{"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "12", 16, 3, "Weak"},
        // Upper case outside ASCII counts as upper case: G, r, o-umlaut, sharp s, e, 2024, !
        StrengthCase{"Gr\xc3\xb6\xc3\x9f" "e2024!", 37, 5, "Good"},
        StrengthCase{"\xc3\x89" "COLE\xc3\x80" "12", 8 + 5 + 2 + 5 + 2, 4, "Fair"},
        // Letters without case count as letters of no class.
        StrengthCase{"\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81"
                     "\xe5\xaf\x86\xe7\xa0\x81",
                     8, 2, "Very Weak"},
        // Symbols outside ASCII: seven padlocks.
        StrengthCase{"\xf0\x9f\x94\x92\xf0\x9f\x94\x92\xf0\x9f\x94\x92\xf0\x9f\x94\x92\xf0\x9f"
                     "\x94\x92\xf0\x9f\x94\x92\xf0\x9f\x94\x92",
                     17, 3, "Weak"},
        // Bytes that are no UTF-8 count one symbol each.
        StrengthCase{"\xff\xfe" "abcde", 19, 3, "Weak"}));

TEST(StrengthRule, LeavesTheProcessLocaleAlone) {
    const std::string before = setlocale(LC_ALL, nullptr);
    RatePassword("Gr\xc3\xb6\xc3\x9f" "e2024!");
    EXPECT_EQ(before, setlocale(LC_ALL, nullptr));
}

TEST(CommonPasswordList, HoldsTenThousandDistinctEntriesOfFourToEighteenCharacters) {
    const CommonPasswordList& list = CommonPasswords();
    ASSERT_EQ(list.Size(), 10000u);
    std::set<std::string_view> distinct(list.Entries().begin(), list.Entries().end());
    EXPECT_EQ(distinct.size(), 10000u);
    for (std::string_view p : list.Entries()) {
        EXPECT_GE(p.size(), 4u) << p;
        EXPECT_LE(p.size(), 18u) << p;
        EXPECT_TRUE(list.Contains(p)) << p;
    }
    EXPECT_EQ(list.Entries().front(), "123456");
    EXPECT_FALSE(list.Contains("PASSWORD"));
    EXPECT_FALSE(list.Contains("password "));
}

TEST(CommonPasswordList, ReadsOnlyWhatFollowsTheHeader) {
    CommonPasswordList list("# header\n# more\n\nalpha\r\nbeta\n\nalpha\ngamma");
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.Contains("alpha"));
    EXPECT_TRUE(list.Contains("gamma"));
    EXPECT_FALSE(list.Contains("# header"));
    EXPECT_EQ(CommonPasswordList("no header end").Size(), 0u);
}

TEST(StrengthZones, OneSolidZonePerLevel) {
    const uint32_t expected[7] = {0xFFFFFF, 0xA200FF, 0xE51400, 0xF09609,
                                  0xFFDD05, 0x339933, 0x1BA1E2};
    for (int level = 0; level < 7; ++level) {
        EXPECT_EQ(StrengthZoneColours[level].startColour, expected[level]);
        EXPECT_EQ(StrengthZoneColours[level].endColour, expected[level]);
        EXPECT_EQ(StrengthZoneColours[level].percent, 100);
    }
}

}  // namespace
