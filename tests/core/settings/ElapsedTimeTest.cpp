#include <gtest/gtest.h>

#include "core/util/ElapsedTime.h"

TEST(ElapsedTime, FormsTable) {
    const std::pair<double, const char*> table[] = {
        {0.0, "0.00 secs"},
        {0.004, "0.00 secs"},
        {59.5, "59.50 secs"},
        {60.0, "1 minutes 0 seconds"},
        {61.0, "1 minutes 1 seconds"},
        {3599.9, "59 minutes 59 seconds"},
        {3600.0, "1 hours 0 minutes 0 seconds"},
        {3725.0, "1 hours 2 minutes 5 seconds"},
        {86399.0, "23 hours 59 minutes 59 seconds"},
        {86400.0, "1 days 0 hours 0 minutes 0 seconds"},
        {90061.0, "1 days 1 hours 1 minutes 1 seconds"},
        {3 * 86400.0 + 7200.0 + 5.0, "3 days 2 hours 0 minutes 5 seconds"},
    };
    for (const auto& [seconds, text] : table) EXPECT_EQ(FormatElapsedSeconds(seconds), text) << seconds;
}

TEST(ElapsedTime, MeasuresWallTimeNotProcessorTime) {
    // A start an hour ago on the steady clock reads as an hour even though this process
    // spent no processor time in between.
    auto start = ElapsedClock::now() - std::chrono::seconds(3725);
    EXPECT_EQ(FormatElapsedTime(start), "1 hours 2 minutes 5 seconds");
}
