/*
 * Splits a number of seconds into days, hours, minutes and seconds, and starts the text at the
 * largest unit that is not zero.
 */
#include "core/util/ElapsedTime.h"

#include <stdio.h>

CString FormatElapsedSeconds(double x) {
    if (x < 0) x = 0;
    long long s = (long long)x;
    long long days = s / 86400;
    // Total whole hours less those inside the days, and minutes likewise: 90061 seconds give 25 -
    // 24 = 1 hour and 1501 - 1500 = 1 minute.
    long long hours = (long long)(x / 3600) - 24 * days;
    long long minutes = (long long)(x / 60) - 60 * (long long)(x / 3600);
    long long seconds = s % 60;
    char buf[128];
    if (days > 0)
        snprintf(buf, sizeof buf, "%lld days %lld hours %lld minutes %lld seconds", days, hours, minutes,
                 seconds);
    else if (hours > 0)
        snprintf(buf, sizeof buf, "%lld hours %lld minutes %lld seconds", hours, minutes, seconds);
    else if (minutes > 0)
        snprintf(buf, sizeof buf, "%lld minutes %lld seconds", minutes, seconds);
    else
        snprintf(buf, sizeof buf, "%2.2lf secs", x);
    return buf;
}

CString FormatElapsedTime(const ElapsedClock::time_point& start) {
    std::chrono::duration<double> d = ElapsedClock::now() - start;
    return FormatElapsedSeconds(d.count());
}
