/*
 * Maps a position in a range to pixels and percent; SetPos compares pixel widths, not positions,
 * to spare needless redraws.
 */
#include "core/model/TextProgressState.h"

#include <climits>

namespace Tresora::UI {

namespace {
// The fraction of the range at pos; the caller has checked that the range is not empty.
double Fraction(int pos, int min, int max) {
    // Converted before subtracting, since the difference of two ints can overflow int.
    return (double(pos) - double(min)) / (double(max) - double(min));
}

int TruncateToInt(double v) {
    // Converting a double outside int's range is undefined, hence the limits first.
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}
}  // namespace

int TextProgressState::BarWidth(int pos, int min, int max, int clientWidth) {
    if (min >= max) return 0;
    return TruncateToInt(Fraction(pos, min, max) * clientWidth);
}

int TextProgressState::Percent(int pos, int min, int max) {
    if (min >= max) return 0;
    return TruncateToInt(Fraction(pos, min, max) * 100.0);
}

int TextProgressState::NextAnimationPos(int pos, int increment) {
    long long next = (long long)pos + increment;
    // 990 + 10 stays at 1000; 995 + 10 wraps to 0.
    return next > kAnimationWrap ? 0 : int(next);
}

bool TextProgressState::SetPos(int pos, int clientWidth) {
    m_pos = pos;
    int width = BarWidth(pos, m_min, m_max, clientWidth);
    // With range 0 to 100 and 50 pixels, positions 50 and 51 both give 25.
    if (width == m_barWidth) return false;
    m_barWidth = width;
    return true;
}

}  // namespace Tresora::UI
