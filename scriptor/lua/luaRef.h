#pragma once
// A Lua value held in the registry of its state, so that it outlives the
// stack. The reference is released when the object is destroyed; the owner
// must destroy it while the state is still open.

#include <lua.hpp>
#include <string>

class luaRef
{
public:
    luaRef() = default;
    // Takes the value at `index` (the stack is unchanged).
    static luaRef fromStack(lua_State* state, int index);
    // Takes the value on top of the stack and pops it.
    static luaRef pop(lua_State* state);
    static luaRef newTable(lua_State* state);
    static luaRef global(lua_State* state, const char* name);

    luaRef(const luaRef& other);
    luaRef(luaRef&& other) noexcept;
    luaRef& operator=(const luaRef& other);
    luaRef& operator=(luaRef&& other) noexcept;
    ~luaRef();

    lua_State* state() const { return m_state; }
    // Pushes the value (nil for an empty reference).
    void push() const;
    void release();

    int type() const;
    bool isNil() const { return type() == LUA_TNIL; }
    bool isString() const { return type() == LUA_TSTRING; }
    bool isNumber() const { return type() == LUA_TNUMBER; }
    bool isBoolean() const { return type() == LUA_TBOOLEAN; }
    bool isTable() const { return type() == LUA_TTABLE; }
    bool isFunction() const { return type() == LUA_TFUNCTION; }

    // Lua's own conversions: a number converts to text, a numeric string to a number.
    std::string toString() const;
    bool toBoolean() const;
    int toInteger() const;

    // Raw table access (no metamethods); only for tables.
    void set(const char* key, const luaRef& value);
    void set(const char* key, const std::string& value);
    void set(const char* key, const char* value);
    void set(const char* key, lua_Number value);
    void set(const char* key, int value);
    void set(const char* key, bool value);
    void set(int key, const std::string& value);
    luaRef get(const char* key) const;

private:
    luaRef(lua_State* state, int ref) : m_state(state), m_ref(ref) {}
    template <class PushValue>
    void rawSet(const PushValue& pushKeyAndValue);

    lua_State* m_state = nullptr;
    int m_ref = LUA_REFNIL;
};
