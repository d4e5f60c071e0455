#include "luaRef.h"

luaRef luaRef::fromStack(lua_State* state, int index)
{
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
    if (m_state && other.m_ref != LUA_REFNIL) {
        other.push();
        m_ref = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
}

luaRef::luaRef(luaRef&& other) noexcept : m_state(other.m_state), m_ref(other.m_ref)
{
    other.m_ref = LUA_REFNIL;
}

luaRef& luaRef::operator=(const luaRef& other)
{
    if (this != &other) {
        luaRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

luaRef& luaRef::operator=(luaRef&& other) noexcept
{
    if (this != &other) {
        release();
        m_state = other.m_state;
        m_ref = other.m_ref;
        other.m_ref = LUA_REFNIL;
    }
    return *this;
}

luaRef::~luaRef()
{
    release();
}

void luaRef::release()
{
    if (m_state && m_ref != LUA_REFNIL)
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    m_ref = LUA_REFNIL;
}

void luaRef::push() const
{
    if (m_ref == LUA_REFNIL)
        lua_pushnil(m_state);
    else
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_ref);
}

int luaRef::type() const
{
    if (!m_state || m_ref == LUA_REFNIL)
        return LUA_TNIL;
    push();
    const int t = lua_type(m_state, -1);
    lua_pop(m_state, 1);
    return t;
}

std::string luaRef::toString() const
{
    if (!m_state)
        return {};
    push();
    size_t length = 0;
    const char* text = lua_tolstring(m_state, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(m_state, 1);
    return result;
}

bool luaRef::toBoolean() const
{
    if (!m_state)
        return false;
    push();
    const bool result = lua_toboolean(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return result;
}

int luaRef::toInteger() const
{
    if (!m_state)
        return 0;
    push();
    const int result = int(lua_tointeger(m_state, -1));
    lua_pop(m_state, 1);
    return result;
}

template <class PushKeyAndValue>
void luaRef::rawSet(const PushKeyAndValue& pushKeyAndValue)
{
    push();
    pushKeyAndValue();
    lua_rawset(m_state, -3);
    lua_pop(m_state, 1);
}

void luaRef::set(const char* key, const luaRef& value)
{
    rawSet([&] { lua_pushstring(m_state, key); value.push(); });
}

void luaRef::set(const char* key, const std::string& value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushlstring(m_state, value.data(), value.size()); });
}

void luaRef::set(const char* key, const char* value)
{
    rawSet([&] { lua_pushstring(m_state, key); lua_pushstring(m_state, value ? value : ""); });
}

void luaRef::set(const char* key, lua_Number value)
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
    push();
    lua_pushstring(m_state, key);
    lua_rawget(m_state, -2);
    luaRef result = pop(m_state);
    lua_pop(m_state, 1);
    return result;
}
