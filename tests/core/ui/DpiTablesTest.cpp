/*
 * Checks that a DPI up to 96 gives class 0, up to 140 class 1 and above that class 2, and that the
 * class then sets the font height.
 */
#include <gtest/gtest.h>

#include "core/ui/DialogHelpers.h"

namespace {

TEST(DpiClass, ClassesAreContiguous) {
    const std::pair<int, int> cases[] = {{72, 0},  {96, 0},  {97, 1},  {120, 1}, {121, 1},
                                         {140, 1}, {141, 2}, {144, 2}, {192, 2}, {0, 0}};
    for (auto [dpi, expected] : cases) EXPECT_EQ(DpiClassFor(dpi), expected) << dpi;
}

TEST(DpiClass, FontHeightsGrowByTenAndFifteenPercentTruncated) {
    struct {
        int height, class0, class1, class2;
    } const cases[] = {{10, 10, 11, 11}, {16, 16, 17, 18}, {22, 22, 24, 25}, {38, 38, 41, 43}};
    // The fraction is dropped: 38 grows to 41.8 and 43.7, giving 41 and 43, where rounding would
    // give 42 and 44.
    for (const auto& c : cases) {
        EXPECT_EQ(DpiScaledHeight(c.height, 0), c.class0) << c.height;
        EXPECT_EQ(DpiScaledHeight(c.height, 1), c.class1) << c.height;
        EXPECT_EQ(DpiScaledHeight(c.height, 2), c.class2) << c.height;
    }
}

TEST(DpiClass, TheDialogFontIsArial) { EXPECT_EQ(GetDialogFontName(), "Arial"); }

}  // namespace
