/*
 * Computes where the strength bar's zones, unfilled part and ticks lie, and what its tooltip says,
 * in integer arithmetic and without drawing anything.
 */
#include "portico/ZoneBarGeometry.h"

namespace Tresora::UI {

std::vector<ZoneSpan> ZoneSpans(int length, const std::vector<int>& percents) {
    std::vector<ZoneSpan> spans;
    int start = 0;
    for (size_t i = 0; i < percents.size(); ++i) {
        // Multiplied before dividing, as 33 / 100 alone would be 0. Three zones of 33 on a length
        // of 100 end at 33, 66 and, through the next line, 100.
        int end = start + length * percents[i] / 100;
        if (i + 1 == percents.size()) end = length;
        spans.push_back({start, end});
        start = end;
    }
    return spans;
}

int UnfilledFrom(int length, int position) {
    if (position >= 100) return length;
    if (position <= 0) return 0;
    return length * position / 100;
}

std::vector<Tick> TickPositions(int length, unsigned zones, int ticksPerZone) {
    std::vector<Tick> ticks;
    if (zones == 0 || ticksPerZone <= 0 || length <= 0) return ticks;
    // Length 205 with 4 zones of 5 ticks gives 205 / 20 = 10: ticks stand at 10 to 200, the long
    // ones at 100 and 200, and none at 0.
    const unsigned spacing = unsigned(length) / (zones * unsigned(ticksPerZone));
    // With a step of 0 the loop below would never end.
    if (spacing == 0) return ticks;
    int n = 1;
    for (unsigned x = spacing; x < unsigned(length); x += spacing, ++n)
        ticks.push_back({int(x), n % 10 == 0});
    return ticks;
}

CString ZoneBarTooltip(int mode, const CString& text, int position) {
    const CString percent = std::to_string(unsigned(position)) + "%";
    CString tip;
    switch (mode) {
        case 1: tip = text; break;
        case 2: tip = percent; break;
        case 3: tip = text + percent; break;
        case 4: tip = percent + text; break;
        default: break;
    }
    if (tip.size() > 80) tip.resize(80);
    return tip;
}

}  // namespace Tresora::UI
