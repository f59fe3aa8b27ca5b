#pragma once
// How a resizable dialog moves and stretches its controls when its size changes: each anchor
// names a control and how it follows the change of width and height.
#include <cstdint>
#include <functional>
#include <vector>

namespace Tresora::UI {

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

// The anchors of one dialog window and the client size they were last applied at.
class AnchorLayout {
public:
    struct Move {
        int controlId;
        AnchorRect rect;
    };
    // The control's current rectangle; false when the dialog has no such control.
    using RectOf = std::function<bool(int controlId, AnchorRect& rect)>;

    void Add(int controlId, uint32_t flags) { m_anchors.push_back(MakeAnchor(controlId, flags)); }
    // The client size the controls were laid out for.
    void Start(int width, int height);
    // A size change of the client area: the controls to move and where. A change while the
    // dialog is minimised moves nothing and is not remembered, so restoring moves nothing
    // twice; an unchanged size is no change.
    std::vector<Move> Resize(int width, int height, bool minimised, const RectOf& rectOf);

    bool WasResized() const { return m_resized; }
    int LastWidth() const { return m_lastWidth; }
    void Reset();

private:
    std::vector<uint32_t> m_anchors;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    bool m_resized = false;
};

}  // namespace Tresora::UI
