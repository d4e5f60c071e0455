// The functions a script reaches through the global "velk", in the order of
// the script interface. Each Lua name is one line.
#include "scriptor.h"

#include "luaClass.h"

void scriptor::registerApi()
{
    luaClass<scriptor>(luaState, "loader", "scriptor")
        .addFunction<&scriptor::workstation>("workstation");
}
