#pragma once
// Where each device of the facility is installed, read from the instances
// file. One map for the whole process, empty until the first log entry asks.

#include <QMap>
#include <QString>

// Device name (instance id) to location text.
extern QMap<QString, QString> deviceLocations;

// Fills deviceLocations from %CC_ROOT%/%CC_SYSTEM%/config/instances.xml. A
// missing, unreadable or malformed file leaves the map as it is.
void loadDeviceLocations();

// The path loadDeviceLocations reads; an unset variable contributes nothing.
QString instancesFilePath();
