#pragma once
// How a resizable dialog moves and stretches its controls when its size changes: each anchor
// names a control and how it follows the change of width and height.
#include <cstdint>
#include <vector>

namespace Tresora::Shell {

enum AnchorFlags : uint32_t {
    kAnchorMoveRight = 1,    // moves right by the width change
    kAnchorMoveDown = 2,     // moves down by the height change
    kAnchorStretchRight = 4, // the right edge follows the width change (wins over 1)
    kAnchorStretchDown = 8,  // the bottom edge follows the height change (wins over 2)
};

struct AnchorRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AnchorRect&) const = default;
};

// An entry as the dialogs keep it: bits 0-15 the control id, bits 16-31 the flags.
constexpr uint32_t MakeAnchor(int controlId, uint32_t flags) {
    return (uint32_t(controlId) & 0xFFFF) | (flags << 16);
}
constexpr int AnchorControl(uint32_t entry) { return int(entry & 0xFFFF); }
constexpr uint32_t AnchorFlagsOf(uint32_t entry) { return entry >> 16; }

// The control's rectangle after the dialog's client area changed by dx, dy.
AnchorRect ApplyAnchors(AnchorRect rect, uint32_t flags, int dx, int dy);

}  // namespace Tresora::Shell
