/*
 * Renders a Lua error value as a QString, reading text byte for byte as Latin-1.
 */
#include "luaErrors.h"

QString velk_luaErrorText(lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TSTRING || lua_type(state, index) == LUA_TNUMBER) {
        size_t length = 0;
        // A number in that slot is turned into a string in place.
        const char* text = lua_tolstring(state, index, &length);
        return QString::fromLatin1(text, qsizetype(length));
    }
    return QStringLiteral("(error object is a %1 value)").arg(QLatin1String(luaL_typename(state, index)));
}
