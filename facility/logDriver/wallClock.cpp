/*
 * Splits one reading of the system clock into local calendar fields and milliseconds, relying on
 * velk_wallClockPrepare having loaded the zone first.
 */
#include "wallClock.h"

#include <algorithm>
#include <ctime>
#include <time.h>

void velk_wallClockPrepare()
{
    tzset();
}

velk_wallClockTime velk_wallClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    velk_wallClockTime clock;
    // A leap second can arrive as 60, which QTime does not accept, so it is held at 59.
    clock.when = QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                           QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)), Qt::UTC);
    clock.msec = int(now.tv_nsec / 1000000);
    return clock;
}
