#pragma once
// The local time of day for a log entry, read on the driver's own thread
// without Qt's local-time code: that sets the C library's time zone again at
// every call (tzset), which frees and copies its zone name, while the user
// interface thread does the same; the library's own lock is not one the
// thread checks see. localtime_r reads the zone that tzset set once, before
// the thread started (velk_wallClockPrepare), and touches nothing else.

#include <QDateTime>

struct velk_wallClockTime
{
    QDateTime when; // the local date and time to the second, held as fields
    int msec = 0;
};

// Sets the C library's time zone; on the thread that starts the readers.
void velk_wallClockPrepare();

// Now, as the local clock on the wall shows it. `when` carries the fields
// only (as UTC, so that no zone is looked up): for formatting, not for
// arithmetic across zones.
velk_wallClockTime velk_wallClockNow();
