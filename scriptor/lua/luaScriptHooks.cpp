#include "luaScriptHooks.h"

#include <algorithm>
#include <cstring>

namespace {
char hooksKey; // registry key of the table from threads to their script hooks

constexpr int eventMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;

void pushHooks(lua_State* state)
{
    lua_pushlightuserdata(state, &hooksKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
}

// The thread that debug.sethook and debug.gethook act on: the one given
// first, or the one that calls. Sets `arg` to the arguments' offset.
lua_State* threadArgument(lua_State* state, int* arg)
{
    if (lua_isthread(state, 1)) {
        *arg = 1;
        return lua_tothread(state, 1);
    }
    *arg = 0;
    return state;
}

void pushThreadArgument(lua_State* state, int arg)
{
    if (arg == 1)
        lua_pushvalue(state, 1);
    else
        lua_pushthread(state);
}

// The debug library's masks, from and to their letters.
int makeMask(const char* letters, int count)
{
    int mask = 0;
    if (std::strchr(letters, 'c'))
        mask |= LUA_MASKCALL;
    if (std::strchr(letters, 'r'))
        mask |= LUA_MASKRET;
    if (std::strchr(letters, 'l'))
        mask |= LUA_MASKLINE;
    if (count > 0)
        mask |= LUA_MASKCOUNT;
    return mask;
}

const char* maskLetters(int mask, char* letters)
{
    int i = 0;
    if (mask & LUA_MASKCALL)
        letters[i++] = 'c';
    if (mask & LUA_MASKRET)
        letters[i++] = 'r';
    if (mask & LUA_MASKLINE)
        letters[i++] = 'l';
    letters[i] = '\0';
    return letters;
}
}

// A userdata; its environment table holds the hook function at [1].
struct luaScriptHooks::settings
{
    int mask;       // the debug library's mask
    int count;      // as given; count events only when above 0
    int untilCount; // instructions to the next count event
    int sinceLook;  // instructions since the guard's last look
};

void luaScriptHooks::install(lua_State* state)
{
    lua_pushlightuserdata(state, &hooksKey);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);

    lua_getglobal(state, "debug");
    if (lua_istable(state, -1)) {
        lua_pushlightuserdata(state, this);
        lua_pushcclosure(state, &luaScriptHooks::sethook, 1);
        lua_setfield(state, -2, "sethook");
        lua_pushcfunction(state, &luaScriptHooks::gethook);
        lua_setfield(state, -2, "gethook");
    }
    lua_pop(state, 1);
}

luaScriptHooks::settings* luaScriptHooks::push(lua_State* state)
{
    pushHooks(state);
    lua_pushthread(state);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    return static_cast<settings*>(lua_touserdata(state, -1));
}

luaScriptHooks::due luaScriptHooks::counted(lua_State* state)
{
    const int consumed = lua_gethookcount(state);
    settings* hook = push(state);
    lua_pop(state, 1);
    if (!hook)
        return {true, false};
    // A count of one is the guard's own after a stop: it looks every time.
    due result{false, false};
    hook->sinceLook += consumed;
    if (consumed == 1 || hook->sinceLook >= m_guardEvery) {
        hook->sinceLook = 0;
        result.guard = true;
    }
    if (hook->count > 0) {
        hook->untilCount -= consumed;
        if (hook->untilCount <= 0) {
            hook->untilCount = hook->count;
            result.script = true;
        }
    }
    return result;
}

// As the debug library's own hook calls a script's.
void luaScriptHooks::callScript(lua_State* state, lua_Debug* where)
{
    static const char* const events[] = {"call", "return", "line", "count", "tail return"};
    const int top = lua_gettop(state);
    if (push(state)) {
        lua_getfenv(state, -1);
        lua_rawgeti(state, -1, 1);
        if (lua_isfunction(state, -1)) {
            lua_pushstring(state, events[where->event]);
            if (where->currentline >= 0)
                lua_pushinteger(state, where->currentline);
            else
                lua_pushnil(state);
            lua_call(state, 2, 0);
        }
    }
    lua_settop(state, top);
}

void luaScriptHooks::rearm(lua_State* state)
{
    const settings* hook = push(state);
    lua_pop(state, 1);
    arm(state, hook);
}

void luaScriptHooks::arm(lua_State* thread, const settings* hook)
{
    // Without a script hook of its own a thread keeps the events it was
    // made with, as Lua hands them to the threads a thread makes.
    int mask = LUA_MASKCOUNT | (hook ? hook->mask & eventMask : lua_gethookmask(thread));
    int step = m_guardEvery;
    if (hook && hook->count > 0)
        step = std::clamp(hook->untilCount, 1, m_guardEvery);
    if (lua_gethook(thread) != m_guardHook || lua_gethookmask(thread) != mask || lua_gethookcount(thread) != step)
        lua_sethook(thread, m_guardHook, mask, step);
}

// The debug library's sethook, arguments and errors alike.
int luaScriptHooks::sethook(lua_State* state)
{
    auto* self = static_cast<luaScriptHooks*>(lua_touserdata(state, lua_upvalueindex(1)));
    int arg = 0;
    lua_State* thread = threadArgument(state, &arg);
    if (lua_isnoneornil(state, arg + 1)) {
        lua_settop(state, arg + 1);
        pushHooks(state);
        pushThreadArgument(state, arg);
        lua_pushnil(state);
        lua_rawset(state, -3);
        lua_sethook(thread, self->m_guardHook, LUA_MASKCOUNT, self->m_guardEvery);
        return 0;
    }
    const char* letters = luaL_checkstring(state, arg + 2);
    luaL_checktype(state, arg + 1, LUA_TFUNCTION);
    const int count = luaL_optint(state, arg + 3, 0);
    auto* hook = static_cast<settings*>(lua_newuserdata(state, sizeof(settings)));
    *hook = settings{makeMask(letters, count), count, std::max(count, 1), 0};
    lua_createtable(state, 1, 0);
    lua_pushvalue(state, arg + 1);
    lua_rawseti(state, -2, 1);
    lua_setfenv(state, -2);
    pushHooks(state);
    pushThreadArgument(state, arg);
    lua_pushvalue(state, -3);
    lua_rawset(state, -3);
    lua_pop(state, 2);
    self->m_inUse = true;
    self->arm(thread, hook);
    return 0;
}

// The debug library's gethook: the script's hook, mask and count.
int luaScriptHooks::gethook(lua_State* state)
{
    int arg = 0;
    lua_State* thread = threadArgument(state, &arg);
    pushHooks(state);
    pushThreadArgument(state, arg);
    lua_rawget(state, -2);
    int mask = 0;
    int count = 0;
    if (const auto* hook = static_cast<const settings*>(lua_touserdata(state, -1))) {
        mask = hook->mask;
        count = hook->count;
        lua_getfenv(state, -1);
        lua_rawgeti(state, -1, 1);
    } else {
        mask = lua_gethookmask(thread);
        lua_pushnil(state);
    }
    char letters[4];
    lua_pushstring(state, maskLetters(mask, letters));
    lua_pushinteger(state, count);
    return 3;
}
