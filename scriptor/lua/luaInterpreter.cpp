#include "luaInterpreter.h"

#include <lua.hpp>

luaInterpreter::luaInterpreter() : m_state(luaL_newstate())
{
    luaL_openlibs(m_state);
}

luaInterpreter::~luaInterpreter()
{
    lua_close(m_state);
}

bool luaInterpreter::call(int nargs, int nresults, std::string* error)
{
    const int below = lua_gettop(m_state) - nargs - 1;
    if (lua_pcall(m_state, nargs, nresults, 0) == 0)
        return true;
    if (error)
        *error = errorText(m_state, -1);
    lua_settop(m_state, below);
    return false;
}

bool luaInterpreter::runFile(const char* file, std::string* error)
{
    const int top = lua_gettop(m_state);
    if (luaL_loadfile(m_state, file)) {
        if (error)
            *error = errorText(m_state, -1);
        lua_settop(m_state, top);
        return false;
    }
    if (!call(0, LUA_MULTRET, error))
        return false;
    lua_settop(m_state, top);
    return true;
}

std::string luaInterpreter::errorText(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    return std::string("(error object is a ") + luaL_typename(state, index) + " value)";
}
