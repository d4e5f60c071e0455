#pragma once
// What a script control's script may spend, from the facility's
// configuration: config/scriptor.xml, element <guards id="guards">, with the
// attributes
//   timeLimitMs     budget of one call into the script, in ms (5000)
//   timeLimitMaxMs  the most velk:scriptTimeLimit may raise it to (60000)
//   memoryLimitMB   what the control's Lua state may hold, in MB (256)
// A missing file, element or attribute, or a value that is not a positive
// number, gives the default in brackets.

#include "luaInterpreter.h"

luaLimits velk_scriptGuardLimits();
