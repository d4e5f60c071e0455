#pragma once
// The daily fault log: one time-stamped line per call in
// %CC_ROOT%/%CC_SYSTEM%/logs/alarms/yyyy_mm_dd.log, for faults that the debug
// output would not survive. Safe to call from any thread.

#include <QByteArray>

// printf-style; the line is "hh:mm:ss - " and the formatted message. A
// message is cut at 65535 bytes. With CC_ROOT or CC_SYSTEM unset or empty
// there is no log directory and the message is dropped. The directories are
// created by the first call of the process only; calls of other threads at
// that moment wait until they exist.
void writeDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The folder the daily files go to (.../logs/alarms), empty without one.
// The variables are matched regardless of case; the upper-case name wins.
QByteArray debugLogDirectory();
