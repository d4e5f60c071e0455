#pragma once
// Changes injected into the simulated facility from outside the controls:
// what a real device or driver would report on its own. Not used by the controls.

#include "velk_shim_loader.h"

#include <string>

namespace velk_shim_simulation {
void injectRouter(int device, int destination, int source);
void injectInfo(int device, int index, const char* text);
void injectGpi(int device, int index, bool state);
void injectDatabaseName(int device, int database, int index, const char* name);
// Returns once every change injected or commanded so far has been delivered.
void flush();
// Forgets all device state and reads the device files again (tests).
void reset();
// What the client was last given, every argument included, as one line: the
// last command ("routerCrosspoint 10 5 3 [take] true", "infoWrite 20 2 [ON] false",
// "gpiSwitch 20 1 true false", "databaseModify 10 3 1 [MON] false true"; a null
// text is written null) and the last registration ("reg 10 1 16 1"). Empty
// before the first and after reset (tests).
std::string lastCommand();
std::string lastRegistration();
}
