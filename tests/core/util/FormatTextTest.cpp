/*
 * Formats the same arguments with FormatText and with snprintf and expects equal strings, for
 * empty results as well as one of 5009 characters.
 */
#include "core/util/FormatText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The texts snprintf writes into a buffer large enough for them are the oracle.
TEST(FormatText, MatchesSnprintfForShortEmptyAndLongTexts) {
    const std::string longArgument(5000, 'x');
    struct Case {
        const char* format;
        const char* text;
        int number;
    } cases[] = {
        {"%s%d files", "", 3},
        {"", "", 0},
        {"%s", "", 0},
        {"%s has %d%%", longArgument.c_str(), 100},
        {"[%-8s|%5d]", "ab", -42},
    };
    // Each case passes both arguments; those its format does not use are ignored, as printf rules
    // allow.
    for (const Case& c : cases) {
        std::string expected(20000, '\0');
        const int n = std::snprintf(expected.data(), expected.size(), c.format, c.text, c.number);
        // The count returned by snprintf leaves out the terminating null, so this cuts the buffer
        // to the text alone.
        expected.resize(static_cast<size_t>(n));
        EXPECT_EQ(FormatText(c.format, c.text, c.number), expected) << c.format;
    }
}

}  // namespace
