#pragma once
// How each parameter and result type of a bound member function crosses
// between Lua and C++.
//
// An argument crosses in two steps, so that it is converted only once and no
// C++ object is alive across a Lua error:
//  - take() checks the argument and converts it into `raw`, a plain value
//    that needs no destructor; it may raise a Lua error;
//  - make() builds the parameter from that raw value; it never raises a Lua
//    error (besides running out of memory), but may throw a C++ exception.
// push() never raises a Lua error either (besides running out of memory).

#include "luaRef.h"

#include <lua.hpp>

#include <optional>
#include <string>
#include <type_traits>

template <class T>
struct luaStack;

// integer: a number or a string that converts to one.
template <>
struct luaStack<int>
{
    using raw = int;
    // luaL_checkinteger in one call where the argument is a non-zero number.
    static raw take(lua_State* L, int index)
    {
        const lua_Integer value = lua_tointeger(L, index);
        if (value == 0 && !lua_isnumber(L, index))
            luaL_typerror(L, index, lua_typename(L, LUA_TNUMBER));
        return int(value);
    }
    static int make(lua_State*, int, raw value) { return value; }
    static void push(lua_State* L, int value) { lua_pushinteger(L, value); }
};

// text: nil (or nothing) is the absent text, a string or number is text.
template <>
struct luaStack<const char*>
{
    using raw = const char*;
    static raw take(lua_State* L, int index)
    {
        if (lua_isnoneornil(L, index))
            return nullptr;
        const char* text = lua_tostring(L, index);
        if (!text)
            luaL_typerror(L, index, lua_typename(L, LUA_TSTRING));
        return text;
    }
    static const char* make(lua_State*, int, raw value) { return value; }
};

// number: a number or a string that converts to one, unrounded.
template <>
struct luaStack<double>
{
    using raw = double;
    static raw take(lua_State* L, int index) { return luaL_checknumber(L, index); }
    static double make(lua_State*, int, raw value) { return value; }
    static void push(lua_State* L, double value) { lua_pushnumber(L, value); }
};

// required text: a string or number. The raw text stays valid while the
// argument is on the stack, that is for the whole call.
template <>
struct luaStack<std::string>
{
    struct raw
    {
        const char* text;
        size_t length;
    };
    static raw take(lua_State* L, int index)
    {
        raw value{nullptr, 0};
        value.text = luaL_checklstring(L, index, &value.length);
        return value;
    }
    static std::string make(lua_State*, int, raw value) { return std::string(value.text, value.length); }
    static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

// text that may be absent, every byte of it (a NUL too): nil (or nothing)
// is none, a string or number is text. The raw text stays valid while the
// argument is on the stack.
template <>
struct luaStack<std::optional<std::string>>
{
    struct raw
    {
        const char* text;
        size_t length;
    };
    static raw take(lua_State* L, int index)
    {
        raw value{nullptr, 0};
        if (lua_isnoneornil(L, index))
            return value;
        value.text = lua_tolstring(L, index, &value.length);
        if (!value.text)
            luaL_typerror(L, index, lua_typename(L, LUA_TSTRING));
        return value;
    }
    static std::optional<std::string> make(lua_State*, int, raw value)
    {
        if (!value.text)
            return std::nullopt;
        return std::string(value.text, value.length);
    }
};

// boolean: Lua truth; nothing is false.
template <>
struct luaStack<bool>
{
    using raw = bool;
    static raw take(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
    static bool make(lua_State*, int, raw value) { return value; }
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

// any Lua value, unconverted: nothing to check, the reference is made from
// the stack slot itself.
template <>
struct luaStack<luaRef>
{
    struct raw
    {
    };
    static raw take(lua_State*, int) { return {}; }
    static luaRef make(lua_State* L, int index, raw) { return luaRef::fromStack(L, index); }
    static void push(lua_State* L, const luaRef& value) { value.push(L); }
};

template <class T>
using luaStackOf = luaStack<std::remove_cv_t<std::remove_reference_t<T>>>;
