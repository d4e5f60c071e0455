#pragma once

#include <QString>
#include <lua.hpp>

// The error value at `index` as text, written unchanged; a value that is no
// string is named by its type.
QString velk_luaErrorText(lua_State* state, int index);
