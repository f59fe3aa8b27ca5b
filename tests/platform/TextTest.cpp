/*
 * Compares text conversion, UTF-8 validation, case-blind comparison and random hex strings with
 * literal expectations. The non-ASCII inputs are spelled as byte escapes, so the results do not
 * depend on the encoding of the source file. Each test stands alone and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/CString.h"
#include "platform/Random.h"

using namespace Tresora::Platform;

TEST(Text, Windows1252RoundTrip) {
    // "café €5" in Windows-1252 bytes.
    const std::string cp1252 = "caf\xE9 \x80" "5";
    // The literal is split before the 5 because a hex escape takes in every hex digit after it:
    // \xAC5 would be read as one number too large for a char.
    EXPECT_EQ(Windows1252ToUtf8(cp1252), "caf\xC3\xA9 \xE2\x82\xAC" "5");
    std::string back;
    ASSERT_TRUE(Utf8ToWindows1252(Windows1252ToUtf8(cp1252), back));
    EXPECT_EQ(back, cp1252);
    EXPECT_FALSE(Utf8ToWindows1252("\xE4\xB8\xAD", back)) << "a CJK character has no 1252 form";
}

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF")) << "overlong form";
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")) << "surrogate";
    // Long ASCII runs are scanned a word at a time: a sequence anywhere in them counts.
    for (size_t at = 0; at <= 24; ++at) {
        const std::string ascii(24, 'a');
        for (const auto& [bytes, valid] : {std::pair<std::string, bool>{"\xC3\xBC", true},
                                          {"\xE9", false}, {"\xC3", false}, {"\x80", false}}) {
            // With at = 8 the sequence follows 8 letters and precedes 16, so stepping from 0 to 24
            // puts it at each offset within a word. A lone \xC3 fails here because an 'a' or the
            // end follows it instead of a continuation byte.
            const std::string text = ascii.substr(0, at) + bytes + ascii.substr(at);
            EXPECT_EQ(IsValidUtf8(text), valid) << "at " << at;
            EXPECT_EQ(IsValidUtf8(ascii.substr(0, at) + bytes), valid) << "at the end, " << at;
        }
    }
}

TEST(Text, CaseInsensitiveCompare) {
    EXPECT_TRUE(EqualsNoCase("Software\\Tresora2Pro", "SOFTWARE\\tresora2pro"));
    EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
}

TEST(Random, HexHasTheAskedShapeAndVaries) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string h = RandomHex(33, true);
        ASSERT_EQ(h.size(), 33u);
        EXPECT_EQ(h.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        seen.insert(h);
    }
    // 33 hex digits carry 132 bits, so a repeat among 50 strings means a broken source, not bad
    // luck.
    EXPECT_EQ(seen.size(), 50u);
}
