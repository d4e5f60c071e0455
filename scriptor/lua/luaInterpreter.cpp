#include "luaInterpreter.h"

#include "luaPattern.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <lua.hpp>

namespace {
// Lua's C modules (socket.core, cjson, lpeg ...) are built without a link to
// the Lua library: they take its functions from the process's global
// symbols, as the stand-alone interpreter offers them. A host opens this
// plug-in, and the Lua library with it, with local symbols, so the library
// that answers for lua_gettop here is opened once more, global this time. The
// handle is kept: the library stays loaded with the plug-in anyway.
void shareLuaWithModules()
{
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&lua_gettop), &library) && library.dli_fname)
        dlopen(library.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
}

// Instructions between two looks at the clock: a few microseconds of script,
// so that a clock read costs next to nothing and a stop comes promptly.
constexpr int hookEvery = 5000;

// What the control's own work may take beyond the cap outside a call: the
// few tables and strings of one callback's arguments, many times over.
constexpr std::size_t outsideSlack = std::size_t(16) << 20;

int collect(lua_State* state)
{
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
}

// Gives the message back as it is, in place of a message handler.
int passMessage(lua_State*)
{
    return 1;
}

// Lua calls a protected call's message handler before it unwinds, and with
// hooks off when the error comes from the hook: a handler that spins there
// would never be stopped. So at a stop the handler of the innermost xpcall
// (unless a pcall is nearer) is replaced by passMessage where xpcall keeps
// it, its first stack slot; xpcall itself stays the base library's.
void luaInterpreter::skipMessageHandler(lua_State* state)
{
    lua_Debug frame;
    for (int level = 0; lua_getstack(state, level, &frame); ++level) {
        lua_getinfo(state, "f", &frame);
        const lua_CFunction function = lua_tocfunction(state, -1);
        lua_pop(state, 1);
        if (function == m_pcall)
            return;
        if (function != m_xpcall)
            continue;
        if (lua_getlocal(state, &frame, 1)) {
            const bool handler = lua_isfunction(state, -1) && lua_tocfunction(state, -1) != &passMessage;
            lua_pop(state, 1);
            if (handler) {
                lua_pushcfunction(state, &passMessage);
                lua_setlocal(state, &frame, 1);
            }
        }
        return;
    }
}

luaInterpreter::luaInterpreter(const luaLimits& limits, guarding mode)
    : m_limits(limits)
    , m_timeLimitMs(limits.timeLimitMs)
    , m_guarded(mode == guarded)
    , m_scriptHooks(&luaInterpreter::countHook, hookEvery)
{
    static const bool shared = (shareLuaWithModules(), true);
    (void)shared;
    m_limits.timeLimitMs = std::max(1, m_limits.timeLimitMs);
    m_limits.timeLimitMaxMs = std::max(m_limits.timeLimitMs, m_limits.timeLimitMaxMs);
    m_timeLimitMs = m_limits.timeLimitMs;
    m_state = m_guarded ? lua_newstate(&luaInterpreter::allocate, this) : luaL_newstate();
    lua_atpanic(m_state, &luaInterpreter::panic);
    if (m_guarded)
        lua_sethook(m_state, &luaInterpreter::countHook, LUA_MASKCOUNT, hookEvery);
    luaL_openlibs(m_state);
    m_locale.install(m_state);
    if (m_guarded) {
        lua_getglobal(m_state, "pcall");
        m_pcall = lua_tocfunction(m_state, -1);
        lua_getglobal(m_state, "xpcall");
        m_xpcall = lua_tocfunction(m_state, -1);
        lua_pop(m_state, 2);
        m_scriptHooks.install(m_state);
        luaGuardStringLibrary(m_state, &luaInterpreter::checkBudget);
    }
    // Made once: lua_cpcall would make a new closure, garbage, every time.
    lua_pushcfunction(m_state, &luaInterpreter::runWork);
    m_runWork = luaL_ref(m_state, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_state, &luaInterpreter::runCall);
    m_runCall = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

luaInterpreter::~luaInterpreter()
{
    // The script's __gc metamethods run here.
    const luaLocale::entry entry(m_locale);
    lua_close(m_state);
}

void* luaInterpreter::allocate(void* context, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* self = static_cast<luaInterpreter*>(context);
    if (newSize == 0) {
        std::free(block);
        self->m_inUse -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize) {
        // Inside a call the script meets the cap; the control's own work
        // outside one may use the slack, and is refused only where recover()
        // can take the error.
        const std::size_t growth = newSize - oldSize;
        const bool outsideUnarmed = self->m_depth == 0 && self->m_recovering == 0;
        const std::size_t cap = self->m_limits.memoryLimit + (self->m_depth == 0 ? outsideSlack : 0);
        if (!outsideUnarmed && self->m_inUse + growth > cap) {
            self->m_refused = true;
            return nullptr;
        }
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        self->m_refused = true;
        return nullptr;
    }
    self->m_inUse = self->m_inUse - oldSize + newSize;
    return moved;
}

void luaInterpreter::countHook(lua_State* state, lua_Debug* where)
{
    void* context = nullptr;
    lua_getallocf(state, &context);
    auto* self = static_cast<luaInterpreter*>(context);
    if (!self->m_scriptHooks.inUse()) {
        if (self->m_depth > 0 && self->overBudget())
            self->stop(state);
        // A coroutine that was stopped last time looks every instruction still.
        if (lua_gethookcount(state) != hookEvery)
            lua_sethook(state, &luaInterpreter::countHook, LUA_MASKCOUNT, hookEvery);
        return;
    }
    if (where->event != LUA_HOOKCOUNT) {
        luaScriptHooks::callScript(state, where);
        return;
    }
    const luaScriptHooks::due due = self->m_scriptHooks.counted(state);
    if (due.guard && self->m_depth > 0 && self->overBudget())
        self->stop(state);
    if (due.script)
        luaScriptHooks::callScript(state, where);
    self->m_scriptHooks.rearm(state);
}

void luaInterpreter::checkBudget(lua_State* state)
{
    void* context = nullptr;
    lua_getallocf(state, &context);
    auto* self = static_cast<luaInterpreter*>(context);
    // Level 1 is the script's function that called the C function.
    if (self->m_depth > 0 && self->overBudget())
        self->stop(state, 1);
}

// Over budget: from now on every instruction fails, so that a script that
// catches the error with pcall is stopped again at its next step.
void luaInterpreter::stop(lua_State* state, int level)
{
    lua_sethook(state, &luaInterpreter::countHook, lua_gethookmask(state) | LUA_MASKCOUNT, 1);
    skipMessageHandler(state);
    m_stoppedAtLimit = true;
    // Where the script stands at `level`.
    lua_Debug ar;
    if (lua_getstack(state, level, &ar) && lua_getinfo(state, "Sl", &ar) && ar.currentline > 0)
        lua_pushfstring(state, "%s:%d: ", ar.short_src, ar.currentline);
    else
        lua_pushliteral(state, "");
    lua_pushfstring(state, "script ran longer than %d ms", m_budgetMs);
    lua_concat(state, 2);
    lua_error(state);
}

int luaInterpreter::panic(lua_State* state)
{
    std::fprintf(stderr, "scriptor: Lua error outside a protected call: %s\n", errorText(state, -1).c_str());
    return 0;
}

namespace {
struct pendingWork
{
    void (*work)(void*);
    void* context;
};
}

int luaInterpreter::runWork(lua_State* state)
{
    const auto* pending = static_cast<const pendingWork*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    pending->work(pending->context);
    return 0;
}

bool luaInterpreter::recoverWith(void (*work)(void*), void* context, std::string* error)
{
    pendingWork pending{work, context};
    const luaLocale::entry entry(m_locale);
    const int depth = m_depth;
    ++m_recovering;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_runWork);
    lua_pushlightuserdata(m_state, &pending);
    const int status = lua_pcall(m_state, 1, 0, 0);
    --m_recovering;
    // A script's error in callInRecover() came here past its own count.
    m_depth = depth;
    if (status != 0) {
        if (error)
            *error = errorText(m_state, -1);
        lua_pop(m_state, 1);
    }
    collectAfterRefusal();
    return status == 0;
}

void luaInterpreter::collectAfterRefusal()
{
    if (!m_refused)
        return;
    m_refused = false;
    // Protected: a __gc metamethod may raise an error.
    lua_cpcall(m_state, &collect, nullptr);
}

int luaInterpreter::setTimeLimit(int ms)
{
    m_timeLimitMs = std::clamp(ms, 1, m_limits.timeLimitMaxMs);
    if (m_depth > 0) {
        m_budgetMs = m_timeLimitMs;
        if (m_clockStarted)
            m_deadline = m_callStart + std::chrono::milliseconds(m_budgetMs);
    }
    return m_timeLimitMs;
}

// An outermost call begins: its budget is set, its clock not started yet.
void luaInterpreter::startCall()
{
    m_budgetMs = m_timeLimitMs;
    m_clockStarted = false;
    m_stoppedAtLimit = false;
}

// Whether the running call has spent its budget; the first look starts its clock.
bool luaInterpreter::overBudget()
{
    const clock::time_point now = clock::now();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_callStart = now;
        m_deadline = now + std::chrono::milliseconds(m_budgetMs);
        return false;
    }
    return now >= m_deadline;
}

// The bottom of a call: the function that lies below its arguments, called
// from C as the stand-alone interpreter calls a script, so that a traceback
// or debug.getinfo sees the same frames below the script.
int luaInterpreter::runCall(lua_State* state)
{
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

bool luaInterpreter::call(int nargs, int nresults, std::string* error)
{
    const luaLocale::entry entry(m_locale);
    const int below = lua_gettop(m_state) - nargs - 1;
    // Before the call is armed: outside one, growing the stack is never refused.
    lua_checkstack(m_state, 1);
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_runCall);
    lua_insert(m_state, below + 1);
    if (m_depth == 0)
        startCall();
    ++m_depth;
    const int status = lua_pcall(m_state, nargs + 1, nresults, 0);
    --m_depth;
    if (status == 0) {
        collectAfterRefusal();
        return true;
    }
    if (error)
        *error = errorText(m_state, -1);
    lua_settop(m_state, below);
    collectAfterRefusal();
    return false;
}

void luaInterpreter::callInRecover(int nargs, int nresults)
{
    if (m_depth == 0)
        startCall();
    ++m_depth;
    lua_call(m_state, nargs, nresults);
    --m_depth;
    collectAfterRefusal();
}

bool luaInterpreter::runFile(const char* file, std::string* error)
{
    // The parser reads numbers, and words its errors, in the script's locale.
    const luaLocale::entry entry(m_locale);
    const int top = lua_gettop(m_state);
    if (luaL_loadfile(m_state, file)) {
        if (error)
            *error = errorText(m_state, -1);
        lua_settop(m_state, top);
        return false;
    }
    if (!call(0, LUA_MULTRET, error))
        return false;
    lua_settop(m_state, top);
    return true;
}

std::string luaInterpreter::errorText(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    return std::string("(error object is a ") + luaL_typename(state, index) + " value)";
}
