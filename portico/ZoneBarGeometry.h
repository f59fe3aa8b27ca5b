#pragma once
// Where the strength bar (CXGradientZoneBar) draws its zones, its unfilled part and its ticks,
// and the text of its tooltip. Lengths are along the bar: its width, or its height when it
// stands upright (then measured from the bottom).
#include <cstdint>
#include <vector>

#include "platform/CString.h"

namespace Tresora::UI {

struct ZoneSpan {
    int start, end;  // [start, end) along the bar
};
// Zone i starts where the previous one ended and ends length x width_i / 100 further; the
// last zone always reaches the far end.
std::vector<ZoneSpan> ZoneSpans(int length, const std::vector<int>& percents);

// Where the background covers the bar from (to the far end): length x position / 100; the
// length itself (nothing covered) at 100 and above.
int UnfilledFrom(int length, int position);

struct Tick {
    int at;
    bool longTick;  // every tenth tick
};
// Ticks at multiples of length / (zones x ticksPerZone) below length; none without zones,
// without ticks per zone, or when the spacing is 0.
std::vector<Tick> TickPositions(int length, unsigned zones, int ticksPerZone);

// The tooltip by mode: 0 none, 1 the text, 2 the position as "42%", 3 text then position,
// 4 position then text; at most 80 characters.
CString ZoneBarTooltip(int mode, const CString& text, int position);

}  // namespace Tresora::UI
