/*
 * Keeps Lua values alive for C++ through slots in the registry. Each non-empty reference owns its
 * own slot: copying takes another, moving hands it over, and release() gives it back. Readers push
 * the value, look at that copy and pop it, so the stack ends as it began. Table reads and writes
 * are raw and run no metamethods.
 */
#include "luaRef.h"

#include <lua.hpp>

// luaL_ref stores no slot for nil and returns this number, so a nil value and an empty reference
// are the same thing.
static_assert(LUA_REFNIL == -1, "luaRef::noValue is luaL_ref's answer for nil");

luaRef luaRef::fromStack(lua_State* state, int index)
{
    // luaL_ref pops what it stores; the extra copy leaves the caller's value where it was.
    lua_pushvalue(state, index);
    return pop(state);
}

luaRef luaRef::pop(lua_State* state)
{
    return luaRef(state, luaL_ref(state, LUA_REGISTRYINDEX));
}

luaRef luaRef::newTable(lua_State* state)
{
    lua_newtable(state);
    return pop(state);
}

luaRef luaRef::global(lua_State* state, const char* name)
{
    lua_getglobal(state, name);
    return pop(state);
}

luaRef::luaRef(const luaRef& other) : m_state(other.m_state)
{
    if (other) {
        other.push(m_state);
        // A shared slot number would be freed twice, and Lua could have reused it in between.
        m_ref = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
}

luaRef::luaRef(luaRef&& other) noexcept : m_state(other.m_state), m_ref(other.m_ref)
{
    other.m_ref = noValue;
}

luaRef& luaRef::operator=(const luaRef& other)
{
    if (this != &other) {
        // The new slot is taken before the old one is released, so a Lua error in luaL_ref leaves
        // this reference unchanged.
        luaRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

luaRef& luaRef::operator=(luaRef&& other) noexcept
{
    if (this != &other) {
        // Must come before m_state changes: the old slot belongs to the old state's registry.
        release();
        m_state = other.m_state;
        m_ref = other.m_ref;
        other.m_ref = noValue;
    }
    return *this;
}

luaRef::~luaRef()
{
    release();
}

void luaRef::release()
{
    if (*this)
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    m_ref = noValue;
}

// `onto` may be a coroutine of the same Lua state, as they share one registry; an unrelated state
// would find a different value under the number.
void luaRef::push(lua_State* onto) const
{
    if (*this)
        lua_rawgeti(onto, LUA_REGISTRYINDEX, m_ref);
    else
        lua_pushnil(onto);
}

int luaRef::type() const
{
    if (!*this)
        return LUA_TNIL;
    push(m_state);
    const int t = lua_type(m_state, -1);
    lua_pop(m_state, 1);
    return t;
}

bool luaRef::isString() const
{
    return type() == LUA_TSTRING;
}

bool luaRef::isNumber() const
{
    return type() == LUA_TNUMBER;
}

bool luaRef::isBoolean() const
{
    return type() == LUA_TBOOLEAN;
}

bool luaRef::isTable() const
{
    return type() == LUA_TTABLE;
}

bool luaRef::isFunction() const
{
    return type() == LUA_TFUNCTION;
}

// Unlike isNumber(), also true for a string Lua can convert, such as "12".
bool luaRef::convertsToNumber() const
{
    if (!*this)
        return false;
    push(m_state);
    const bool number = lua_isnumber(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return number;
}

bool luaRef::operator==(const luaRef& other) const
{
    if (!*this || !other)
        return !*this && !other;
    // Both values go onto this reference's stack, so both must come from one Lua state. Separate
    // slots holding the same table compare equal.
    push(m_state);
    other.push(m_state);
    const bool same = lua_rawequal(m_state, -1, -2) != 0;
    lua_pop(m_state, 2);
    return same;
}

std::string luaRef::toString() const
{
    if (!*this)
        return {};
    push(m_state);
    size_t length = 0;
    // lua_tolstring turns a number into a string in place; here that changes only the pushed copy,
    // and the registry keeps the number. Values other than strings and numbers give null, hence an
    // empty result.
    const char* text = lua_tolstring(m_state, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(m_state, 1);
    return result;
}

// Follows Lua's truth: 0 and "" are true, only nil and false are not.
bool luaRef::toBoolean() const
{
    if (!*this)
        return false;
    push(m_state);
    const bool result = lua_toboolean(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return result;
}

int luaRef::toInteger() const
{
    if (!*this)
        return 0;
    push(m_state);
    // The string "12" gives 12; a value that doesn't convert gives 0.
    const int result = int(lua_tointeger(m_state, -1));
    lua_pop(m_state, 1);
    return result;
}

// The callback must push exactly one key and then one value: that puts the table at -3, and
// lua_rawset pops the pair. On anything but a table the write is silently dropped.
template <class PushKeyAndValue>
void luaRef::rawSet(const PushKeyAndValue& pushKeyAndValue)
{
    if (!isTable())
        return;
    push(m_state);
    pushKeyAndValue();
    lua_rawset(m_state, -3);
    lua_pop(m_state, 1);
}

void luaRef::set(const char* key, const luaRef& value)
{
    // An empty `value` pushes nil, which removes the key.
    rawSet([&] { lua_pushstring(m_state, key); value.push(m_state); });
}

void luaRef::set(const char* key, const std::string& value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushlstring(m_state, value.data(), value.size()); });
}

void luaRef::set(const char* key, const char* value)
{
    // lua_pushstring would push nil for a null pointer and so erase the key; "" keeps it present.
    rawSet([&] { lua_pushstring(m_state, key); lua_pushstring(m_state, value ? value : ""); });
}

void luaRef::set(const char* key, double value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushnumber(m_state, value); });
}

void luaRef::set(const char* key, int value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushinteger(m_state, value); });
}

void luaRef::set(const char* key, bool value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushboolean(m_state, value); });
}

void luaRef::set(int key, const std::string& value)
{
    rawSet([&] { lua_pushinteger(m_state, key); lua_pushlstring(m_state, value.data(), value.size()); });
}

luaRef luaRef::get(const char* key) const
{
    if (!isTable())
        return luaRef(m_state);
    push(m_state);
    lua_pushstring(m_state, key);
    lua_rawget(m_state, -2);
    // pop() takes the value off, leaving the table for the next line. A missing key reads as nil
    // and so comes back empty, just as for a non-table.
    luaRef result = pop(m_state);
    lua_pop(m_state, 1);
    return result;
}
