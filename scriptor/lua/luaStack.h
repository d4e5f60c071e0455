#pragma once
// How each parameter and result type of a bound member function crosses
// between Lua and C++. check() may raise a Lua error; get() and push() never do
// (besides running out of memory), so no C++ object is alive across an error.

#include "luaRef.h"

#include <lua.hpp>

#include <string>
#include <type_traits>

template <class T>
struct luaStack;

// integer: a number or a string that converts to one.
template <>
struct luaStack<int>
{
    static void check(lua_State* L, int index) { luaL_checkinteger(L, index); }
    static int get(lua_State* L, int index) { return int(lua_tointeger(L, index)); }
    static void push(lua_State* L, int value) { lua_pushinteger(L, value); }
};

// text: nil (or nothing) is the absent text, a string or number is text.
template <>
struct luaStack<const char*>
{
    static void check(lua_State* L, int index)
    {
        if (!lua_isnoneornil(L, index) && !lua_isstring(L, index))
            luaL_typerror(L, index, lua_typename(L, LUA_TSTRING));
    }
    static const char* get(lua_State* L, int index)
    {
        return lua_isnoneornil(L, index) ? nullptr : lua_tostring(L, index);
    }
};

// number: a number or a string that converts to one, unrounded.
template <>
struct luaStack<double>
{
    static void check(lua_State* L, int index) { luaL_checknumber(L, index); }
    static double get(lua_State* L, int index) { return lua_tonumber(L, index); }
    static void push(lua_State* L, double value) { lua_pushnumber(L, value); }
};

// required text: a string or number.
template <>
struct luaStack<std::string>
{
    static void check(lua_State* L, int index) { luaL_checkstring(L, index); }
    static std::string get(lua_State* L, int index)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

// boolean: Lua truth; nothing is false.
template <>
struct luaStack<bool>
{
    static void check(lua_State*, int) {}
    static bool get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

// any Lua value, unconverted.
template <>
struct luaStack<luaRef>
{
    static void check(lua_State*, int) {}
    static luaRef get(lua_State* L, int index) { return luaRef::fromStack(L, index); }
    static void push(lua_State* L, const luaRef& value) { value.push(L); }
};

template <class T>
using luaStackOf = luaStack<std::remove_cv_t<std::remove_reference_t<T>>>;
