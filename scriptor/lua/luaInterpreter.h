#pragma once
// One Lua 5.1 state with the standard libraries, open for the life of the
// object, and the one way into it from C++: the script's main chunk, its Main
// and every callback run through call(). The state is made in the constructor
// and every entry passes call(), so the guards on what a script may spend
// live here:
//
// - Time: every call runs under an instruction-count hook that reads a
//   monotonic clock every few thousand instructions; a call over its budget
//   is stopped with the Lua error "script ran longer than N ms". The budget
//   counts from the hook's first look, a few thousand instructions into the
//   call, so that a short call (most callbacks) reads no clock at all. Calls that
//   nest (a callback makes the control call the script again) share the
//   outermost call's budget. Coroutines inherit the hook. After a stop Lua
//   runs xpcall's message handler with hooks off, so the stop sets the
//   handler of the innermost xpcall aside; xpcall stays the base library's,
//   so that tracebacks and debug.getinfo levels are what they are without
//   the guard. A script's own debug.sethook hook rides on the guard's
//   (luaScriptHooks.h). Lua runs __gc metamethods with hooks off too: they
//   are not timed.
//   The string library's pattern functions, string.rep and table.concat,
//   C code that the hook never reaches, are ours (luaPattern.h) and look at
//   the budget as they go.
// - Memory: the state's allocator keeps a count and refuses what would take
//   it over the cap while a call runs, which the script sees as Lua's "not
//   enough memory". Outside calls (the control building a callback's
//   arguments, inside recover()) a bounded slack over the cap is allowed;
//   anywhere else nothing is refused, because there Lua has no protected
//   call to fall back on. After a call or recover() that was refused memory
//   a full collection gives back what the script let go.
// - Panic: the control's own use of the Lua API goes through recover(), a
//   protected call, so that an error there (out of the slack, a script's
//   __gc failing in a collection step) ends that piece of work, not the
//   host. Lua's panic handler is for what is left, which the control's
//   code does not reach (it builds a callback's arguments and calls the
//   script only through recover(), call() and callInRecover(); outside them nothing is
//   refused): it writes the error to standard error, and Lua then ends the
//   process as it does after every panic.
// - Locale: every entry runs under the state's own locale, "C" unless the
//   script chose another with os.setlocale (luaLocale.h), whatever the
//   process's locale is.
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

#include "luaLocale.h"
#include "luaScriptHooks.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <type_traits>

struct lua_State;

// What one control's script may spend.
struct luaLimits
{
    int timeLimitMs = 5000;     // budget of one call (with its nested calls)
    int timeLimitMaxMs = 60000; // the most a script may raise its budget to
    std::size_t memoryLimit = std::size_t(256) << 20; // bytes the state may hold
};

class luaInterpreter
{
public:
    // Unguarded: Lua's own allocator and no hook, for measuring what the
    // guards cost.
    enum guarding { guarded, unguarded };

    explicit luaInterpreter(const luaLimits& limits = luaLimits(), guarding mode = guarded);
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

    // Runs `work`, C++ that uses the Lua API outside call() (building a
    // callback's arguments and making the call), as a protected call. False
    // when Lua raised an error in `work` itself: the work was cut short where
    // it stood and `error`, if given, says why. A Lua error skips the C++
    // destructors of `work`'s frames, so the work holds only luaRef values
    // and plain data while it uses the Lua API; it runs in a frame of its own
    // (lua_gettop counts from there).
    template <class Work>
    bool recover(Work&& work, std::string* error = nullptr)
    {
        using work_t = std::remove_reference_t<Work>;
        return recoverWith([](void* w) { (*static_cast<work_t*>(w))(); }, &work, error);
    }

    // call() for the end of a recover() work: the same guards, without a
    // protected call of its own, so that a Lua error in the script ends the
    // work and recover() reports it.
    void callInRecover(int nargs, int nresults);

    // The budget of a call in milliseconds, and the script's way to change
    // it: `ms` is clamped to 1 .. the maximum of the limits. A call that is
    // running gets the new budget counted from its start; later calls get it
    // too. Returns the budget in force.
    int timeLimit() const { return m_timeLimitMs; }
    int setTimeLimit(int ms);
    // Back to the limits' budget (a new script starts from it).
    void resetTimeLimit() { m_timeLimitMs = m_limits.timeLimitMs; }
    const luaLimits& limits() const { return m_limits; }

    // Whether the last outermost call (or the one running) was stopped at
    // its time limit, and whether a call is running now.
    bool stoppedAtLimit() const { return m_stoppedAtLimit; }
    bool inCall() const { return m_depth > 0; }

    // For C functions that run long without a Lua instruction (the string
    // library's matcher, string.rep, table.concat): ends the running call
    // as the count hook does once it is over its budget.
    static void checkBudget(lua_State* state);

    // Bytes the state holds now.
    std::size_t memoryInUse() const { return m_inUse; }

    // The error value at `index` as text, unchanged; a value that is no
    // string or number is named by its type.
    static std::string errorText(lua_State* state, int index);

private:
    using clock = std::chrono::steady_clock;

    static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void countHook(lua_State* state, struct lua_Debug* where);
    static int panic(lua_State* state);
    // Raises the stop at the budget, naming where the script stands at
    // stack `level` (0: the function the hook interrupted).
    void stop(lua_State* state, int level = 0);
    void skipMessageHandler(lua_State* state);
    static int runWork(lua_State* state);
    static int runCall(lua_State* state);
    bool recoverWith(void (*work)(void*), void* context, std::string* error);
    void collectAfterRefusal();

    luaLimits m_limits;
    int m_timeLimitMs;
    bool m_guarded;

    // What the running outermost call may spend; m_depth counts the calls
    // in progress (0: none). The call's clock starts at the hook's first look
    // (m_clockStarted).
    bool overBudget();
    void startCall();
    int m_depth = 0;
    bool m_clockStarted = false;
    clock::time_point m_callStart;
    clock::time_point m_deadline;
    int m_budgetMs = 0;
    bool m_stoppedAtLimit = false;

    std::size_t m_inUse = 0;
    bool m_refused = false; // an allocation was refused since the last collection

    int m_recovering = 0; // recover() calls in progress
    int m_runWork = 0;    // registry reference of runWork
    int m_runCall = 0;    // registry reference of runCall

    luaLocale m_locale;          // what the script's calls run under
    luaScriptHooks m_scriptHooks; // the script's debug hooks under the guard's
    lua_CFunction m_pcall = nullptr;  // the base library's, where a stop's
    lua_CFunction m_xpcall = nullptr; // search for a message handler ends

    lua_State* m_state;
};
