#pragma once
// A script's own debug hooks (debug.sethook, debug.gethook) under the time
// guard's hook. A Lua thread has one hook, and the guard's must stay, so the
// guard's hook is the one Lua calls, with the events that the script asked
// for added to its own count events, and it hands the script's events on:
// the script's hook is called as the debug library calls it (the event's
// name and the line), its count events come every `count` instructions
// exactly, and debug.gethook answers with the script's hook, mask and count.
// The count that Lua is given is the smaller of what is left to the script's
// next count event and the guard's own step, so the guard looks at its clock
// about as often as without a script hook.
//
// What a thread's script hook is lives in the state: a table in the registry,
// weak on its keys, from each thread to its hook's settings, so that it goes
// with its thread. A thread made afterwards inherits what Lua gives it (the
// mask of the thread that made it) and no hook function, as with the debug
// library.
//
// A script's hook function runs as every Lua hook runs, with hooks off: the
// guard counts nothing in it.

#include <lua.hpp>

class luaScriptHooks
{
public:
    // `guardHook` is the hook Lua calls, armed every `guardEvery` instructions
    // on a thread without a script hook.
    luaScriptHooks(lua_Hook guardHook, int guardEvery) : m_guardHook(guardHook), m_guardEvery(guardEvery) {}

    // Replaces debug.sethook and debug.gethook of `state`; this object must
    // outlive the state.
    void install(lua_State* state);

    // Whether a script has set a hook of its own yet: until then the guard's
    // hook has only its own count events to handle.
    bool inUse() const { return m_inUse; }

    // What a count event on `state` is due for.
    struct due
    {
        bool guard;  // the guard's look at its clock
        bool script; // the script's count event
    };
    due counted(lua_State* state);
    // Calls the script's hook of `state`, if it has one, for the event `where`.
    static void callScript(lua_State* state, lua_Debug* where);
    // Arms Lua's hook on `state` for the next count event, after counted()
    // (and the script's hook, which may have changed its hook).
    void rearm(lua_State* state);

private:
    struct settings; // one thread's script hook, a userdata

    static int sethook(lua_State* state);
    static int gethook(lua_State* state);
    // Pushes the settings of the running thread's script hook, or nil.
    static settings* push(lua_State* state);
    void arm(lua_State* thread, const settings* hook);

    lua_Hook m_guardHook;
    int m_guardEvery;
    bool m_inUse = false;
};
