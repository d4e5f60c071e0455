/*
 * Builds the Lua side of a class: a method table reachable from the globals, and a registry
 * metatable whose __index is that table. Objects are userdata holding one pointer.
 */
#include "luaClass.h"

namespace luaBinding {

std::string metatableName(const char* nameSpace, const char* className)
{
    return std::string(nameSpace) + "." + className;
}

namespace {
// Pushes table[name], creating an empty table there when it is missing.
void pushSubTable(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    // The new table and its copy lie above the parent by now, so relative index -1 has become -3;
    // pseudo-indices don't shift.
    lua_setfield(L, table < 0 && table > LUA_REGISTRYINDEX ? table - 2 : table, name);
}
}

void pushClassTable(lua_State* L, const char* nameSpace, const char* className)
{
    pushSubTable(L, LUA_GLOBALSINDEX, nameSpace);
    pushSubTable(L, -1, className);
    lua_remove(L, -2);
}

void registerClass(lua_State* L, const char* nameSpace, const char* className)
{
    pushClassTable(L, nameSpace, className);
    const std::string name = metatableName(nameSpace, className);
    luaL_newmetatable(L, name.c_str());
    // Sharing the class table lets methods added later reach objects already pushed.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
}

void pushObject(lua_State* L, const char* nameSpace, const char* className, void* object)
{
    void** slot = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *slot = object;
    luaL_getmetatable(L, metatableName(nameSpace, className).c_str());
    lua_setmetatable(L, -2);
}
}
