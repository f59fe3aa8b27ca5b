/*
 * Applies a size change to each axis separately: flags 6 with dx 10 and dy 5 widen by 10 and move
 * down by 5.
 */
#include "app/shell/ResizeAnchors.h"

namespace Tresora::Shell {

AnchorRect ApplyAnchors(AnchorRect rect, uint32_t flags, int dx, int dy) {
    if (flags & kAnchorStretchRight)
        rect.width += dx;
    else if (flags & kAnchorMoveRight)
        rect.x += dx;
    if (flags & kAnchorStretchDown)
        rect.height += dy;
    else if (flags & kAnchorMoveDown)
        rect.y += dy;
    return rect;
}

}  // namespace Tresora::Shell
