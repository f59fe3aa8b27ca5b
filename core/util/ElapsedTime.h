#pragma once
// "Time taken: " texts of the batch operations.
#include <chrono>

#include "platform/CString.h"

using ElapsedClock = std::chrono::steady_clock;

// The wall time since start as "59.50 secs", "1 minutes 1 seconds",
// "1 hours 2 minutes 5 seconds", or with "N days " in front from a day on.
CString FormatElapsedTime(const ElapsedClock::time_point& start);
CString FormatElapsedSeconds(double seconds);
