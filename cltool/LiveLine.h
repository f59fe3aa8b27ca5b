#pragma once
// One line on a terminal that shows where a run stands, redrawn in place (at most ten times a
// second) and cleared before any other line is printed, so that the lines of the run never
// mix with it. Nothing at all when the stream is not a terminal.
#include <stdio.h>

#include <chrono>

#include "platform/CString.h"

class LiveLine {
public:
    explicit LiveLine(FILE* stream);
    ~LiveLine() { Clear(); }
    LiveLine(const LiveLine&) = delete;
    LiveLine& operator=(const LiveLine&) = delete;

    bool Enabled() const { return m_enabled; }
    // Shows head and tail in place of what the line showed, unless it was redrawn very
    // recently. A line wider than the terminal loses the start of its tail (of a path, the
    // end says most).
    void Show(const CString& head, const CString& tail);
    // Removes the line from the terminal (before anything else is printed).
    void Clear();

private:
    FILE* m_stream;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
};
