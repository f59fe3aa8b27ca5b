/*
 * Tests the arithmetic behind a progress bar without any window. SetPos stores the position, works
 * out the bar's width in pixels from the range and the control's width, and returns true only when
 * that width differs from the last one. The static functions for percent, width and animation are
 * checked on their own, including at the limits of int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/model/TextProgressState.h"

using Tresora::UI::TextProgressState;

namespace {

// With 200 pixels for 1000 steps, one pixel is five steps: position 4 gives 0.8, cut to 0, and 5
// gives 1. The position is stored even when no redraw is asked for.
TEST(TextProgressState, RedrawsOnlyWhenTheBarMovesAPixel) {
    TextProgressState s;
    s.SetRange(0, 1000);
    EXPECT_TRUE(s.SetPos(0, 200));  // the first position is always drawn
    for (int pos = 1; pos <= 4; ++pos) EXPECT_FALSE(s.SetPos(pos, 200)) << pos;
    EXPECT_EQ(s.Pos(), 4);
    EXPECT_TRUE(s.SetPos(5, 200));
    EXPECT_EQ(s.LastBarWidth(), 1);
    EXPECT_FALSE(s.SetPos(9, 200));
    EXPECT_TRUE(s.SetPos(0, 200));  // going back moves the bar too
}

TEST(TextProgressState, ASizeChangeRedrawsTheSameWidth) {
    TextProgressState s;
    EXPECT_TRUE(s.SetPos(50, 200));
    EXPECT_FALSE(s.SetPos(50, 200));
    // After a size change the old drawing is no longer valid even if the width comes out equal, so
    // the remembered width has to be dropped.
    s.ForgetBarWidth();
    EXPECT_TRUE(s.SetPos(50, 200));
}

struct PercentCase {
    int pos, min, max, percent, width200;
};

class ProgressArithmetic : public ::testing::TestWithParam<PercentCase> {};

// Fractions are cut, not rounded: 999 of 1000 gives 99 percent and 199 pixels. The largest cases
// need arithmetic wider than int, and a result too large for int stops at INT_MAX.
TEST_P(ProgressArithmetic, PercentAndWidthAreTruncated) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(TextProgressState::Percent(c.pos, c.min, c.max), c.percent);
    EXPECT_EQ(TextProgressState::BarWidth(c.pos, c.min, c.max, 200), c.width200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressArithmetic,
    ::testing::Values(PercentCase{37, 0, 100, 37, 74}, PercentCase{999, 0, 1000, 99, 199},
                      PercentCase{1000, 0, 1000, 100, 200}, PercentCase{0, 0, 100, 0, 0},
                      PercentCase{15, 10, 20, 50, 100},
                      // Beyond the range: wider than the bar, more than 100 %.
                      PercentCase{150, 0, 100, 150, 300}, PercentCase{-10, 0, 100, -10, -20},
                      // An empty or inverted range divides by nothing.
                      PercentCase{5, 5, 5, 0, 0}, PercentCase{7, 10, 3, 0, 0},
                      // The full int range does not overflow.
                      PercentCase{INT_MAX, INT_MIN, INT_MAX, 100, 200},
                      PercentCase{INT_MAX, 0, 1, INT_MAX, INT_MAX}));

// The width is 0 at every position of an empty range, so only the first call sees a change.
TEST(TextProgressState, EmptyRangeNeverAsksForMoreThanOneRedraw) {
    TextProgressState s;
    s.SetRange(5, 5);
    EXPECT_TRUE(s.EmptyRange());
    EXPECT_TRUE(s.SetPos(5, 200));
    EXPECT_FALSE(s.SetPos(6, 200));
    EXPECT_FALSE(s.SetPos(1000, 200));
}

// 1000 itself is still a valid position. Anything beyond starts again at 0 without carrying the
// rest over: 995 + 10 gives 0, not 5.
TEST(TextProgressState, AnimationWrapsPastOneThousand) {
    EXPECT_EQ(TextProgressState::NextAnimationPos(0, 10), 10);
    EXPECT_EQ(TextProgressState::NextAnimationPos(990, 10), 1000);
    EXPECT_EQ(TextProgressState::NextAnimationPos(1000, 10), 0);
    EXPECT_EQ(TextProgressState::NextAnimationPos(995, 10), 0);
    EXPECT_EQ(TextProgressState::NextAnimationPos(INT_MAX, INT_MAX), 0);
}

TEST(TextProgressState, StepAndRangeStartAsTheControlDoes) {
    TextProgressState s;
    EXPECT_EQ(s.Pos(), 0);
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 100);
    // Starting at -1 makes a first bar of width 0 count as a change, so it is drawn.
    EXPECT_EQ(s.LastBarWidth(), -1);
    // SetStep returns the step it replaces: first the default 1, then the 10 just set.
    EXPECT_EQ(s.SetStep(10), 1);
    EXPECT_EQ(s.SetStep(3), 10);
}

}  // namespace
