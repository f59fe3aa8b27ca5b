// The generator's classes and output on a fixed random source, and the keyboard's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>

#include "portico/KeyboardModel.h"
#include "portico/PasswordGenerator.h"

using namespace Tresora::UI;

namespace {

// The list is read in pairs, class first and then character: 0,0 gives 'A', 1,25 gives 'z', 2,9
// gives '9' and 3,11 gives '/', the last symbol. Eight characters use up all 16 values, and one
// more draw would read from an empty deque.
TEST(Generator, FixedSourceGivesExactOutput) {
    // Each draw answers the next value of the list (modulo the bound asked for).
    std::deque<uint32_t> values = {0, 0, 1, 25, 2, 9, 3, 11, 0, 3, 1, 0, 2, 0, 3, 5};
    std::vector<uint32_t> bounds;
    RandomSource source = [&](uint32_t bound) {
        bounds.push_back(bound);
        const uint32_t v = values.front();
        values.pop_front();
        return v % bound;
    };
    const bool all[kGeneratorClassCount] = {true, true, true, true};
    const GenerationResult r = GeneratePassword(8, all, source);
    ASSERT_TRUE(r.ok);
    // Class draws over 4 classes, then a character of the class drawn.
    EXPECT_EQ(r.text, "Az9/Da0)");
    // Recording the bounds pins down the order of the draws and the size of each class: 26 letters
    // in either case, 10 digits and 12 symbols. Any change in how draws are made breaks the fixed
    // output.
    EXPECT_EQ(bounds, (std::vector<uint32_t>{4, 26, 4, 26, 4, 10, 4, 12, 4, 26, 4, 26, 4, 10, 4, 12}));
}

TEST(Generator, OneClassDrawsNoClassAndEachClassKeepsToItsCharacters) {
    struct {
        int cls;
        const char* allowed;
    } const cases[] = {
        {ClassUpper, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {ClassLower, "abcdefghijklmnopqrstuvwxyz"},
        {ClassNumbers, "0123456789"},
        {ClassSymbols, "!%^&()*+,-./"},
    };
    for (const auto& c : cases) {
        bool selected[kGeneratorClassCount] = {};
        selected[c.cls] = true;
        std::set<char> seen;
        for (int run = 0; run < 20; ++run) {
            // No source is passed, so this uses the default one. The checks therefore cover
            // membership and spread, not an exact text.
            const GenerationResult r = GeneratePassword(100, selected);
            ASSERT_TRUE(r.ok);
            ASSERT_EQ(r.text.size(), 100u);
            for (char ch : r.text) {
                ASSERT_NE(std::strchr(c.allowed, ch), nullptr) << c.cls << " gave " << ch;
                seen.insert(ch);
            }
        }
        // 2000 draws reach every character of the class.
        EXPECT_EQ(seen.size(), std::strlen(c.allowed)) << c.cls;
    }
    EXPECT_STREQ(GeneratorClassOf(ClassNumbers).label, "Numbers( 0-9)");
    EXPECT_STREQ(GeneratorClassOf(ClassSymbols).label, "Symbols(!\xc2\xa3%^&)");
}

TEST(Generator, ShortLengthsNoClassAndFailedTextsAreRefused) {
    const bool some[kGeneratorClassCount] = {true, false, false, false};
    const bool none[kGeneratorClassCount] = {};
    // Five is one below the minimum. A refusal puts a fixed phrase in text, where a password would
    // otherwise be, so callers must look at ok before using it.
    GenerationResult r = GeneratePassword(5, some);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "Invalid password");
    EXPECT_STREQ(r.message, "Password must be at least 6 characters long");
    // Six characters satisfy the length rule, which leaves the empty selection as the only reason
    // for refusal.
    r = GeneratePassword(6, none);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message,
                 "You must select at least one of Uppercase, Lowercase, Number or Symbol");
    EXPECT_EQ(GeneratePassword(6, some).text.size(), 6u);
    EXPECT_EQ(ParseGeneratorLength("12"), 12);
    // Text that is not wholly a number gives 0, which is below the minimum of 6 and so cannot pass
    // as a usable length.
    EXPECT_EQ(ParseGeneratorLength("1a"), 0);
    EXPECT_EQ(ParseGeneratorLength(""), 0);
    // The refusal phrase has 16 characters and would pass on length alone. It is turned down only
    // when the flag is true, while the minimum length also holds when the flag is false.
    EXPECT_FALSE(GeneratorCanAccept("Invalid password", true));
    EXPECT_TRUE(GeneratorCanAccept("Invalid password", false));
    EXPECT_FALSE(GeneratorCanAccept("abcde", false));
    EXPECT_TRUE(GeneratorCanAccept("abcdef", true));
}

TEST(Keyboard, CaptionsInBothShiftStates) {
    struct {
        int id;
        const char* plain;
        const char* shifted;
    } const cases[] = {
        {12001, "`", "~"}, {12002, "1", "!"},  {12008, "7", "&&"}, {12013, "=", "+"},
        {12014, "q", "Q"}, {12026, "\\", "|"}, {12027, "a", "A"},  {12037, "'", "\""},
        {12038, "z", "Z"}, {12047, "/", "?"},
    };
    for (const auto& c : cases) {
        // The key functions take an index counted from the first key, so the id has to be reduced
        // by kFirstKeyId.
        EXPECT_EQ(KeyCaption(c.id - kFirstKeyId, false), c.plain) << c.id;
        EXPECT_EQ(KeyCaption(c.id - kFirstKeyId, true), c.shifted) << c.id;
    }
    // The caption doubles the ampersand because a single one in a label marks a shortcut letter.
    // The character typed is still one '&'.
    EXPECT_EQ(KeyCharacter(12008 - kFirstKeyId, true), '&');
}

TEST(Keyboard, KeysStopAt256CharactersButTheSpaceBarDoesNot) {
    EXPECT_EQ(AfterKey("abc", 12014 - kFirstKeyId, false), "abcq");
    EXPECT_EQ(AfterKey("abc", 12014 - kFirstKeyId, true), "abcQ");
    const CString full(256, 'x');
    // A key pressed at the limit leaves the text unchanged. From 255 characters one more is
    // accepted, while the space bar goes on to 257.
    EXPECT_EQ(AfterKey(full, 0, false), full);
    EXPECT_EQ(AfterKey(CString(255, 'x'), 0, false).size(), 256u);
    EXPECT_EQ(AfterSpace(full), full + " ");
    // 256 characters of two bytes each are still 256 characters.
    CString wide;
    // This text is 512 bytes long. A limit counted in bytes would have stopped it at half this
    // length.
    for (int i = 0; i < 256; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(AfterKey(wide, 0, false), wide);
}

TEST(Keyboard, TheExportsBufferTakesAtMost511BytesAndTheWindowStaysOnTheArea) {
    // The limit here is in bytes, since the 512-byte buffer also needs a terminator. The 256
    // two-byte characters that the keys allow would take 512 bytes and not fit.
    EXPECT_TRUE(KeyboardResultFits(CString(511, 'a')));
    EXPECT_FALSE(KeyboardResultFits(CString(512, 'a')));
    char buffer[512];
    // Filling the buffer with 'z' ensures that any terminator found later was written by the call.
    std::memset(buffer, 'z', sizeof buffer);
    WriteKeyboardResult(CString(511, 'a'), buffer);
    EXPECT_EQ(std::strlen(buffer), 511u);
    WriteKeyboardResult("", buffer);
    EXPECT_STREQ(buffer, "");
    // The area is a position and a size, so it ends at 1280 across and 30 + 994 = 1024 down. A 400
    // by 300 window at 1200,900 is pulled back to 1280 - 400 = 880 and 1024 - 300 = 724.
    const ScreenRect area{0, 30, 1280, 994};
    struct {
        int x, y, wantX, wantY;
    } const cases[] = {
        {100, 100, 100, 100}, {100, -200, 100, 30}, {1200, 900, 880, 724}, {-50, 500, 0, 500},
    };
    for (const auto& c : cases) {
        const ScreenRect r = KeepInside(c.x, c.y, 400, 300, area);
        EXPECT_EQ(r.x, c.wantX);
        EXPECT_EQ(r.y, c.wantY);
    }
}

}  // namespace
