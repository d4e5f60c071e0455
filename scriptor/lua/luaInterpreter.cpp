#include "luaInterpreter.h"

#include <dlfcn.h>
#include <lua.hpp>

namespace {
// Lua's C modules (socket.core, cjson, lpeg ...) are built without a link to
// the Lua library: they take its functions from the process's global
// symbols, as the stand-alone interpreter offers them. A host opens this
// plug-in, and the Lua library with it, with local symbols, so the library
// that answers for lua_gettop here is opened once more, global this time. The
// handle is kept: the library stays loaded with the plug-in anyway.
void shareLuaWithModules()
{
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&lua_gettop), &library) && library.dli_fname)
        dlopen(library.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
}

lua_State* newState()
{
    static const bool shared = (shareLuaWithModules(), true);
    (void)shared;
    return luaL_newstate();
}
}

luaInterpreter::luaInterpreter() : m_state(newState())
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
