// The password dialogs' rules: checks, show/hide, layout by mode, pre-fill, strength pictures
// and the strength bar's geometry.
#include <gtest/gtest.h>

#include "portico/BitmapIds.h"
#include "portico/ChangePasswordModel.h"
#include "portico/CredentialsModel.h"
#include "portico/KeyFileModel.h"
#include "portico/PasswordChecks.h"
#include "portico/StrengthFeedback.h"
#include "portico/ZoneBarGeometry.h"

using namespace Tresora::UI;

namespace {

// Runs the decisions of the password dialogs as plain functions, without a window. The tests loop
// over tables of inputs and expected results, or check single values, and add the input to the
// failure text where a row has to be told apart. The check functions return a result with a
// verdict, a message and the field to focus. Message turns an accepted result into an empty
// string, so one table column covers both acceptance and refusal.
const char* Message(const CheckResult& r) { return r.ok ? "" : r.message; }

TEST(PasswordChecks, LengthsCountCharactersAndTheConfirmationMattersOutsideModes1And3) {
    const char* shortMsg = kPasswordTooShortMessage;
    const char* mismatch = kPasswordsDoNotMatchMessage;
    struct {
        const char* password;
        const char* confirmation;
        int mode;
        const char* expected;
    } const cases[] = {
        {"abcde", "abcde", 0, shortMsg},
        {"abcde", "", 1, shortMsg},
        {"abcde", "", 3, shortMsg},
        {"abcdef", "abcdef", 0, ""},
        {"abcdef", "", 1, ""},
        {"abcdef", "zzz", 3, ""},
        {"abcdef", "abcdeg", 0, mismatch},
        {"abcdef", "ABCDEF", 0, mismatch},
        {"abcdef", "abcdeg", 2, mismatch},
        {"abcdef", "abcdeg", 7, mismatch},
        {"abcdef", "abcdef", 7, ""},
        // Characters, not bytes: six bytes of three letters are too short.
        {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9", 0, shortMsg},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 0, ""},
        {"", "", 1, shortMsg},
    };
    for (const auto& c : cases) {
        const CheckResult r = ValidateCredentialsText(c.password, c.confirmation, c.mode);
        // Compares the text and not the pointer, so it does not matter where the message is
        // stored.
        EXPECT_STREQ(Message(r), c.expected) << c.password << " mode " << c.mode;
        if (!r.ok) {
            // The focus goes to the password field for a mismatch too, not to the confirmation.
            EXPECT_EQ(r.focus, CheckField::Password);
        }
    }
}

TEST(PasswordChecks, HintsOver511BytesAreRefused) {
    EXPECT_TRUE(CheckHintLength(CString(511, 'h')).ok);
    const CheckResult r = CheckHintLength(CString(512, 'h'));
    EXPECT_FALSE(r.ok);
    // The wording is written out here, so a changed text fails the test.
    EXPECT_STREQ(r.message, "The hint is too long: it may have at most 511 bytes.");
    EXPECT_EQ(r.focus, CheckField::Hint);
    // 256 two-byte characters are 512 bytes.
    CString wide;
    for (int i = 0; i < 256; ++i) wide += "\xc3\xa9";
    // The hint's limit counts bytes, while the password's minimum counts characters. These 256
    // letters are far below 511 characters and are still refused.
    EXPECT_FALSE(CheckHintLength(wide).ok);
}

TEST(PasswordChecks, ChangePasswordChecksTheCurrentPasswordFirst) {
    struct {
        const char* newPassword;
        const char* confirmation;
        const char* current;
        const char* expected;
        CheckField focus;
    } const cases[] = {
        {"abcdef", "xyz", "abc", kInvalidOriginalPasswordMessage, CheckField::Current},
        {"abc", "abc", "current1", kPasswordTooShortMessage, CheckField::Password},
        {"abcdef", "abcdeg", "current1", kPasswordsDoNotMatchMessage, CheckField::Password},
        {"current1", "current1", "current1", "", CheckField::None},
    };
    for (const auto& c : cases) {
        // The current password is the last argument but the first thing checked: the first row
        // also has unequal new passwords, yet the message and the focus are about the current one.
        // The last row shows that a new password equal to the current one is accepted.
        const CheckResult r = CheckPasswordChange(c.newPassword, c.confirmation, c.current);
        EXPECT_STREQ(Message(r), c.expected) << c.newPassword;
        EXPECT_EQ(r.focus, c.focus) << c.newPassword;
    }
    EXPECT_STREQ(ChangePasswordHeader(2),
                 "Change the password of all files and your master password");
    // An unknown mode gives an empty header and not a null pointer.
    EXPECT_STREQ(ChangePasswordHeader(5), "");
    EXPECT_EQ(ChangePasswordHeaderBitmap(0), 10188);
    EXPECT_EQ(ChangePasswordHeaderBitmap(2), 1048);
}

TEST(PasswordChecks, UseKeyChecksInOrder) {
    // Long enough to pass the key text check, which refuses 12 characters and accepts 13, so the
    // rows that use it reach the later checks.
    const CString key(64, 'a');
    struct {
        CString keyText;
        const char* second;
        const char* verification;
        CString hint;
        int mode;
        const char* expected;
    } const cases[] = {
        {"123456789012", "", "", "", 0, kSelectValidFileMessage},
        {"1234567890123", "", "", "", 0, ""},
        {key, "abc", "abc", "", 0, kPasswordTooShortMessage},
        {key, "abcdef", "abcdeg", "", 0, kPasswordsDoNotMatchMessage},
        {key, "abcdef", "abcdeg", "", 3, ""},
        {key, "abcdef", "abcdeg", "", 1, ""},
        {key, "", "anything", "", 0, ""},
        {key, "", "", CString(512, 'h'), 0, kHintTooLongMessage},
        {key, "", "", CString(512, 'h'), 1, ""},
    };
    // The second password is optional. When it is empty, neither its length nor its confirmation
    // counts, as the row with "anything" shows. Modes 1 and 3 accept unequal texts, and mode 1
    // also accepts a hint of 512 bytes that mode 0 refuses.
    for (const auto& c : cases)
        EXPECT_STREQ(Message(CheckUseKey(c.keyText, c.second, c.verification, c.hint, c.mode)),
                     c.expected)
            << c.keyText << " " << c.second << " mode " << c.mode;
    EXPECT_FALSE(KeyFileLayoutFor(1, 0).confirmationAndHint);
    // Mode 3 differs from mode 1 here: it keeps the confirmation and hint in the layout, although
    // CheckUseKey does not compare the confirmation in that mode.
    EXPECT_TRUE(KeyFileLayoutFor(3, 0).confirmationAndHint);
    EXPECT_EQ(KeyFileLayoutFor(1, 2).widenPassword, 216);
    EXPECT_EQ(KeyFileLayoutFor(0, 0).headerBitmap, 1022);
    EXPECT_EQ(KeyFileLayoutFor(0, 1).headerBitmap, 1054);
}

TEST(PasswordChecks, ShowPasswordRule) {
    for (int mode : {0, 1, 2, 3, 7}) {
        const ShowPasswordEffect shown = ShowPasswordRule(1, mode);
        EXPECT_FALSE(shown.masked);
        EXPECT_FALSE(shown.revealConfirmation);
        const ShowPasswordEffect masked = ShowPasswordRule(0, mode);
        EXPECT_TRUE(masked.masked);
        // The confirmation comes back only when the password is masked again, and not in modes 1
        // and 3, which work without one. Showing the password never reveals it.
        EXPECT_EQ(masked.revealConfirmation, mode != 1 && mode != 3) << mode;
    }
    EXPECT_EQ(ToggledShowPassword(0), 1u);
    EXPECT_EQ(ToggledShowPassword(1), 0u);
    // Any value other than 0 counts as shown, so 5 toggles to 0. A toggle that flipped one bit
    // would give 4 and leave the password shown.
    EXPECT_EQ(ToggledShowPassword(5), 0u);
    EXPECT_EQ(ShowHideBitmap(0), 1082);
    EXPECT_EQ(ShowHideBitmap(1), 1083);
}

TEST(CredentialsRules, LayoutByModeAndDpiClass) {
    struct {
        int mode, dpi;
        const char* ok;
        int okBitmap, header, help;
        bool passwordOnly, strength, random, rate;
    } const cases[] = {
        {0, 0, "&Encrypt", 6011, 10111, 0, false, true, true, true},
        {0, 1, "&Encrypt", 6011, 1051, 0, false, true, true, true},
        {1, 0, "&Decrypt", 6012, 10144, 1, true, false, false, false},
        {1, 2, "&Decrypt", 6012, 1049, 1, true, false, false, false},
        {3, 0, "&View", 6012, 0, 6, true, false, false, false},
        {7, 0, "&Encrypt", 0, 0, -1, false, true, true, false},
    };
    for (const auto& c : cases) {
        // The second argument changes the header picture but not the fields: mode 0 gives 10111
        // for 0 and 1051 for 1. Mode 7 shares the button text of mode 0 but has 0 for both
        // pictures, and it shows the strength controls without asking for a rating.
        const CredentialsLayout l = CredentialsLayoutFor(c.mode, c.dpi);
        EXPECT_STREQ(l.okText, c.ok) << c.mode;
        EXPECT_EQ(l.okBitmap, c.okBitmap) << c.mode;
        EXPECT_EQ(l.headerBitmap, c.header) << c.mode;
        EXPECT_EQ(l.helpTopic, c.help) << c.mode;
        EXPECT_EQ(l.passwordOnly, c.passwordOnly) << c.mode;
        EXPECT_EQ(l.strengthShown, c.strength) << c.mode;
        EXPECT_EQ(l.randomShown, c.random) << c.mode;
        EXPECT_EQ(l.rateStrength, c.rate) << c.mode;
    }
    EXPECT_STREQ(CredentialsLayoutFor(7, 0).title, "");
    EXPECT_STREQ(CredentialsLayoutFor(3, 0).title, "Enter your password");
}

// The rows fit one formula: a password must be there, and either the always flag or the setting
// must be on. Without a password the other two count for nothing.
TEST(CredentialsRules, PrefillTruthTable) {
    // has password, always pre-fill, CachePassword setting -> pre-fill
    EXPECT_FALSE(ShouldPrefill(false, true, 1));
    EXPECT_FALSE(ShouldPrefill(false, false, 0));
    EXPECT_FALSE(ShouldPrefill(true, false, 0));
    EXPECT_TRUE(ShouldPrefill(true, true, 0));
    EXPECT_TRUE(ShouldPrefill(true, false, 1));
    EXPECT_TRUE(ShouldPrefill(true, true, 1));
}

TEST(StrengthPictures, ScoreGivesPictureAndAdvice) {
    struct {
        int score, bitmap;
        const char* adviceStart;
    } const cases[] = {
        {-100, 1076, "Your password is very short."},
        {9, 1076, "Try making"},
        {10, 1077, "Your password is weak."},
        {19, 1077, "Your password is weak."},
        {20, 1078, "Your password is fairly secure."},
        {29, 1078, "Your password is fairly secure."},
        {30, 1079, "Your password is good enough to safely gaurd"},
        {39, 1079, "Your password is good enough"},
        {40, 1080, "Your password is very strong"},
        {666, 1081, "Your password is very common"},
    };
    // The table holds both ends of the bands 10 to 19, 20 to 29 and 30 to 39, so a limit moved by
    // one fails. Scores -100 and 9 share picture 1076 but not the advice, and 666 has a picture of
    // its own.
    for (const auto& c : cases) {
        const StrengthFeedback f = FeedbackForScore(c.score);
        EXPECT_EQ(f.bitmap, c.bitmap) << c.score;
        EXPECT_EQ(CString(f.advice).rfind(c.adviceStart, 0), 0u) << c.score << ": " << f.advice;
        // Each picture the table can give must also have a file name, or the dialog would have
        // nothing to load for that score.
        EXPECT_NE(BitmapFileName(f.bitmap), nullptr);
    }
}

TEST(StrengthBar, ZonesFillAndTicks) {
    // No zones: nothing but the background.
    EXPECT_TRUE(ZoneSpans(200, {}).empty());
    // Widths adding up to less than 100: the last zone reaches the far end.
    const auto spans = ZoneSpans(200, {30, 30});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start, 0);
    // 30 percent of 200 is 60. The second zone would end at 120 by its own width, but as the last
    // one it is stretched to 200.
    EXPECT_EQ(spans[0].end, 60);
    EXPECT_EQ(spans[1].start, 60);
    EXPECT_EQ(spans[1].end, 200);
    EXPECT_EQ(UnfilledFrom(200, 0), 0);
    // 42 percent of 200 is 84, where the unfilled part begins. At 0 percent it begins at 0 and at
    // 100 percent at the full width, so nothing is left over.
    EXPECT_EQ(UnfilledFrom(200, 42), 84);
    EXPECT_EQ(UnfilledFrom(200, 100), 200);
    // One zone of ten ticks: nine short ones, the tenth only when inside the width.
    auto ticks = TickPositions(100, 1, 10);
    // The spacing is 100 / 10 = 10, so the tenth tick would be at 100, which is no longer inside a
    // width of 100.
    ASSERT_EQ(ticks.size(), 9u);
    EXPECT_EQ(ticks[0].at, 10);
    EXPECT_EQ(ticks[8].at, 90);
    for (const Tick& t : ticks) EXPECT_FALSE(t.longTick);
    ticks = TickPositions(105, 1, 10);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_TRUE(ticks[9].longTick);
    // 105 / 10 is cut to 10 in whole numbers, so the tenth tick stays at 100 and now lies inside
    // the width.
    EXPECT_EQ(ticks[9].at, 100);
    // 5 / 10 is 0 in whole numbers. Without a spacing there are no ticks, and without zones there
    // are none either.
    EXPECT_TRUE(TickPositions(5, 1, 10).empty());
    EXPECT_TRUE(TickPositions(100, 0, 10).empty());
    EXPECT_EQ(ZoneBarTooltip(2, "", 42), "42%");
    EXPECT_EQ(ZoneBarTooltip(3, "Strength ", 42), "Strength 42%");
    EXPECT_EQ(ZoneBarTooltip(4, " done", 7), "7% done");
    // A text of 100 characters is limited to 80. The first argument picks the form: 2 gives the
    // percentage alone, 3 puts the text before it, 4 puts it after, and 0 gives nothing.
    EXPECT_EQ(ZoneBarTooltip(1, CString(100, 'x'), 0).size(), 80u);
    EXPECT_EQ(ZoneBarTooltip(0, "x", 1), "");
}

}  // namespace
