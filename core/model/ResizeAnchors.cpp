/*
 * Turns a change of a dialog's client size into new control rectangles. Start records the size of
 * the layout; each Resize then applies the difference from the last size to the rectangles rectOf
 * reports, so the caller must carry out the moves of one call before the next.
 */
#include "core/model/ResizeAnchors.h"

namespace Tresora::UI {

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

void AnchorLayout::Start(int width, int height) {
    m_lastWidth = width;
    m_lastHeight = height;
}

std::vector<AnchorLayout::Move> AnchorLayout::Resize(int width, int height, bool minimised,
                                                     const RectOf& rectOf) {
    std::vector<Move> moves;
    if (minimised) return moves;
    // A last width of 0 means that no size is known yet; the call then only records its size.
    if (m_lastWidth != 0) {
        const int dx = width - m_lastWidth, dy = height - m_lastHeight;
        if (dx == 0 && dy == 0) return moves;
        m_resized = true;
        for (uint32_t entry : m_anchors) {
            const uint32_t flags = AnchorFlagsOf(entry);
            AnchorRect rect;
            if (flags == 0 || !rectOf(AnchorControl(entry), rect)) continue;
            moves.push_back({AnchorControl(entry), ApplyAnchors(rect, flags, dx, dy)});
        }
    }
    m_lastWidth = width;
    m_lastHeight = height;
    return moves;
}

void AnchorLayout::Reset() {
    m_lastWidth = 0;
    m_lastHeight = 0;
    m_resized = false;
}

}  // namespace Tresora::UI
