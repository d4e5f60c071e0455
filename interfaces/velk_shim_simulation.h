#pragma once
// Changes injected into the simulated facility from outside the controls:
// what a real device or driver would report on its own. Not used by the controls.

#include "velk_shim_loader.h"

namespace velk_shim_simulation {
void injectRouter(int device, int destination, int source);
void injectInfo(int device, int index, const char* text);
void injectGpi(int device, int index, bool state);
void injectDatabaseName(int device, int database, int index, const char* name);
// Returns once every change injected or commanded so far has been delivered.
void flush();
// Forgets all device state and reads the device files again (tests).
void reset();
}
