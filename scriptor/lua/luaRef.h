#pragma once
// A Lua value held in the registry of its state, so that it outlives the
// stack. The reference is released when the object is destroyed; the owner
// must destroy it while the state is still open.
//
// Nil is a value like any other: luaRef(L) is nil in L, and so is a value
// that was nil when it was taken. A default-built reference has no state yet;
// it reads as nil everywhere and pushes nil onto whatever stack it is given.
// Nothing here calls Lua code or raises a Lua error (besides running out of
// memory): tables are read and written raw.

#include <string>

struct lua_State;

class luaRef
{
public:
    luaRef() = default;
    explicit luaRef(lua_State* state) : m_state(state) {}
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

    // The state the value lives in; null for a default-built reference.
    lua_State* state() const { return m_state; }
    // True when the value is anything but nil.
    explicit operator bool() const { return m_state && m_ref != noValue; }

    // Pushes the value onto the stack of `onto`, which is this reference's
    // state or one of its threads (coroutines); nil when there is no value.
    // The stack is always named, so that a reference without a state of its
    // own still pushes its nil where the caller expects it.
    void push(lua_State* onto) const;
    // Lets go of the value; the reference is nil from then on.
    void release();

    // The value's Lua type (LUA_TNIL ... LUA_TTHREAD).
    int type() const;
    bool isNil() const { return !*this; }
    bool isString() const;
    bool isNumber() const;
    bool isBoolean() const;
    bool isTable() const;
    bool isFunction() const;
    // A number, or a string that Lua reads as one (what an integer argument takes).
    bool convertsToNumber() const;

    // Raw equality (no metamethods): the same value, or both nil.
    bool operator==(const luaRef& other) const;
    bool operator!=(const luaRef& other) const { return !(*this == other); }

    // Lua's own conversions: a number converts to text, a numeric string to a number.
    std::string toString() const;
    bool toBoolean() const;
    int toInteger() const;

    // Raw table access (no metamethods). On a value that is not a table,
    // set does nothing and get gives nil.
    void set(const char* key, const luaRef& value);
    void set(const char* key, const std::string& value);
    void set(const char* key, const char* value);
    void set(const char* key, double value);
    void set(const char* key, int value);
    void set(const char* key, bool value);
    void set(int key, const std::string& value);
    luaRef get(const char* key) const;

private:
    static constexpr int noValue = -1; // LUA_REFNIL: what luaL_ref gives for nil

    luaRef(lua_State* state, int ref) : m_state(state), m_ref(ref) {}
    template <class PushKeyAndValue>
    void rawSet(const PushKeyAndValue& pushKeyAndValue);

    lua_State* m_state = nullptr;
    int m_ref = noValue;
};
