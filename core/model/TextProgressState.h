#pragma once
// The arithmetic of the text progress bar, apart from any window: position and range, the
// filled width and when it changes, the percentage text and the animation's wrap.

namespace Tresora::UI {

class TextProgressState {
public:
    // Positions of an animation wrap to 0 once they pass this value, whatever the range.
    static constexpr int kAnimationWrap = 1000;

    // The filled width in pixels of a bar clientWidth wide: (pos - min) / (max - min) of the
    // width, truncated toward zero. 0 when the range is empty (min >= max); a position beyond
    // the range gives a width beyond the bar (kept within int).
    static int BarWidth(int pos, int min, int max, int clientWidth);
    // The percentage shown, (pos - min) / (max - min) × 100 truncated; 0 for an empty range.
    static int Percent(int pos, int min, int max);
    // The next animation position: pos + increment, or 0 once that passes kAnimationWrap.
    static int NextAnimationPos(int pos, int increment);

    // Stores the position; true when the filled width for clientWidth differs from the one
    // of the last redraw (which it then becomes), that is when the bar must be redrawn.
    bool SetPos(int pos, int clientWidth);
    void SetRange(int lower, int upper) {
        m_min = lower;
        m_max = upper;
    }
    int SetStep(int step) {
        int previous = m_step;
        m_step = step;
        return previous;
    }
    // The size changed: the next SetPos redraws whatever the width.
    void ForgetBarWidth() { m_barWidth = -1; }

    int Pos() const { return m_pos; }
    int Step() const { return m_step; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int LastBarWidth() const { return m_barWidth; }
    bool EmptyRange() const { return m_min >= m_max; }

private:
    int m_pos = 0;
    int m_step = 1;
    int m_max = 100;
    int m_min = 0;
    int m_barWidth = -1;
};

}  // namespace Tresora::UI
