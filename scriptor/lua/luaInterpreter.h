#pragma once
// One Lua 5.1 state with the standard libraries, open for the life of the
// object, and the one way into it from C++: the script's main chunk, its Main
// and every callback run through call(). A guard on what one call may spend
// (an instruction-count hook with a time budget, a cap in the state's
// allocator) belongs here: the state is made in the constructor and every
// entry passes call().
//
// A C function that Lua called and that calls back into Lua (the debug
// print's tostring) is inside an entry already and uses lua_pcall itself.
//
// The standard libraries come with Lua's own module search paths
// (package.path, package.cpath, or LUA_PATH and LUA_CPATH when they are set),
// and the Lua library's symbols are made global before the first state is
// made, so that require finds and loads the system's Lua C modules.
//
// Not thread-safe: the owner's thread makes, uses and closes the state.

#include <string>

struct lua_State;

class luaInterpreter
{
public:
    luaInterpreter();
    // Closes the state: every luaRef into it must be gone by then.
    ~luaInterpreter();
    luaInterpreter(const luaInterpreter&) = delete;
    luaInterpreter& operator=(const luaInterpreter&) = delete;

    lua_State* state() const { return m_state; }

    // Calls the function that lies below its `nargs` arguments on top of the
    // stack. On success its `nresults` results (all of them for LUA_MULTRET)
    // take their place and the result is true. On a Lua error the function and
    // its arguments are gone, the stack is as it was below them, `error` holds
    // the message and the result is false.
    bool call(int nargs, int nresults, std::string* error);

    // Loads `file` as a chunk and runs it without arguments; its results are
    // dropped. False with the message of the failed load or run in `error`.
    bool runFile(const char* file, std::string* error);

    // The error value at `index` as text, unchanged; a value that is no
    // string or number is named by its type.
    static std::string errorText(lua_State* state, int index);

private:
    lua_State* m_state;
};
