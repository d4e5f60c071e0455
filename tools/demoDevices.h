#pragma once
// The demo facility's devices, as the table "devices" of its log database:
// where each device is, what it is and whom to call about it. The demo
// panel's table control lists them, and its form control shows the device of
// the log entry the operator selects.

#include <QString>

// Makes the table in the SQLite `file` when it is not there yet; *made says
// whether it did. False, with *error, when the file cannot take it.
bool writeDemoDevices(const QString& file, bool* made, QString* error);

// How many devices the table holds.
int demoDeviceCount();
