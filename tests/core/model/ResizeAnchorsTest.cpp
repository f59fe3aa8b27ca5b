// How a resizable dialog's anchors move and stretch its controls.
#include <gtest/gtest.h>

#include <map>

#include "core/model/ResizeAnchors.h"

using namespace Tresora::UI;

namespace {

// The window grows by 30 and shrinks by 5, so moving gives left 10 + 30 = 40 and top 20 - 5 = 15,
// and stretching gives width 130 and height 45. Where both flags are set for one direction,
// stretching wins and the position stays.
TEST(ResizeAnchors, FlagsMoveAndStretch) {
    const AnchorRect r{10, 20, 100, 50};
    struct Case {
        uint32_t flags;
        AnchorRect expected;
    } cases[] = {
        {0, {10, 20, 100, 50}},
        {kAnchorMoveRight, {40, 20, 100, 50}},
        {kAnchorMoveDown, {10, 15, 100, 50}},
        {kAnchorMoveRight | kAnchorMoveDown, {40, 15, 100, 50}},
        {kAnchorStretchRight | kAnchorMoveRight, {10, 20, 130, 50}},
        {kAnchorStretchDown | kAnchorMoveDown, {10, 20, 100, 45}},
        {15, {10, 20, 130, 45}},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyAnchors(r, c.flags, 30, -5), c.expected) << c.flags;
    // Control number and flags share one 32-bit value, and both must come back out unchanged.
    const uint32_t entry = MakeAnchor(1001, 15);
    EXPECT_EQ(AnchorControl(entry), 1001);
    EXPECT_EQ(AnchorFlagsOf(entry), 15u);
}

TEST(AnchorLayout, MovesOnceAndIgnoresTheMinimisedSize) {
    AnchorLayout layout;
    layout.Add(1001, kAnchorMoveRight | kAnchorMoveDown);
    layout.Add(1002, 15);
    layout.Add(1003, 0);     // no flags: ignored
    layout.Add(1234, 15);    // no such control: skipped
    std::map<int, AnchorRect> controls = {
        {1001, {300, 250, 80, 30}}, {1002, {10, 10, 200, 100}}, {1003, {5, 5, 5, 5}}};
    // Returning false tells the layout that the control does not exist, as for 1234, and no move
    // is produced for it.
    auto rectOf = [&](int id, AnchorRect& r) {
        auto it = controls.find(id);
        if (it == controls.end()) return false;
        r = it->second;
        return true;
    };
    // Writes the moves back, so the next Resize reads rectangles that have already moved.
    auto apply = [&](const std::vector<AnchorLayout::Move>& moves) {
        for (const auto& m : moves) controls[m.controlId] = m.rect;
        return moves.size();
    };
    // Before the layout started nothing moves.
    EXPECT_EQ(apply(layout.Resize(400, 300, false, rectOf)), 0u);
    layout.Start(400, 300);
    EXPECT_EQ(apply(layout.Resize(400, 300, false, rectOf)), 0u);
    EXPECT_FALSE(layout.WasResized());
    EXPECT_EQ(apply(layout.Resize(460, 340, false, rectOf)), 2u);
    // The window grew by 60 and 40: this control moves from 300, 250 to 360, 290, and the next one
    // stretches from 200 by 100 to 260 by 140.
    EXPECT_EQ(controls[1001], (AnchorRect{360, 290, 80, 30}));
    EXPECT_EQ(controls[1002], (AnchorRect{10, 10, 260, 140}));
    EXPECT_EQ(controls[1003], (AnchorRect{5, 5, 5, 5}));
    EXPECT_TRUE(layout.WasResized());
    // Minimised and restored: the controls stay where they are.
    EXPECT_EQ(apply(layout.Resize(0, 0, true, rectOf)), 0u);
    // Nothing moves because the minimised size was not remembered. Had 0 by 0 been stored,
    // restoring would have added another 460 and 340.
    EXPECT_EQ(apply(layout.Resize(460, 340, false, rectOf)), 0u);
    EXPECT_EQ(controls[1001], (AnchorRect{360, 290, 80, 30}));
    layout.Reset();
    EXPECT_FALSE(layout.WasResized());
}

}  // namespace
