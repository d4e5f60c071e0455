// The one way into a Lua state: results, errors and what is left on the stack.
#include "luaInterpreter.h"
#include "velk_guardBudget.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <functional>

namespace {

// gtest builds this fixture afresh for each test, so no global, limit or stack slot carries over
// from one test to the next. The interpreter has its default limits here; luaGuardsTest further
// down sets tight ones.
class luaInterpreterTest : public ::testing::Test
{
protected:
    // Pushes the global function `name` with one string argument above a
    // marker that the call must leave in place.
    void pushCall(const char* name, const char* argument)
    {
        // After the three pushes the marker is at index 1, the function at 2 and the argument at
        // 3. A call with one argument takes the top two, so a call that drops too much takes the
        // marker as well.
        lua_pushliteral(L, "marker");
        lua_getglobal(L, name);
        lua_pushstring(L, argument);
    }
    // Looks at the height and the type of the slot, not at its text.
    bool markerAlone() const { return lua_gettop(L) == 1 && lua_isstring(L, 1); }

    // Must stay declared before L: members are initialised in order of declaration, and L is read
    // from this object.
    luaInterpreter lua;
    lua_State* L = lua.state();
};

TEST_F(luaInterpreterTest, StandardLibrariesAreOpen)
{
    // luaL_dostring gives 0 on success and leaves the chunk's result on the stack. If the string
    // or table library were closed, indexing it would raise an error; a missing require would give
    // "nil" in the text.
    ASSERT_EQ(luaL_dostring(L, "return type(string.format) .. type(table.concat) .. type(require)"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "functionfunctionfunction");
}

TEST_F(luaInterpreterTest, ResultsTakeThePlaceOfFunctionAndArguments)
{
    // Returns two values on purpose, so that the number of results asked for makes a difference
    // below.
    ASSERT_EQ(luaL_dostring(L, "function twice(s) return s .. s, #s end"), 0);
    // Filled beforehand, so that a successful call that wrote to it would be noticed.
    std::string error = "untouched";
    pushCall("twice", "ab");
    ASSERT_TRUE(lua.call(1, 1, &error));
    // The marker and one result: asking for one result cuts off the second value, the length 2.
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, -1), "abab");
    EXPECT_EQ(error, "untouched");
    lua_settop(L, 0);

    pushCall("twice", "xyz");
    // With LUA_MULTRET both results stay: the marker, "xyzxyz" and 3 make a height of 3. The null
    // error pointer must be accepted too.
    ASSERT_TRUE(lua.call(1, LUA_MULTRET, nullptr));
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(lua_tointeger(L, -1), 3);
}

TEST_F(luaInterpreterTest, AnErrorLeavesTheStackAsItWasBelowTheFunction)
{
    ASSERT_EQ(luaL_dostring(L, "function fail(kind)\n"
                               "  if kind == 'table' then error({}) end\n"
                               "  if kind == 'number' then error(42, 0) end\n"
                               "  if kind == 'nil' then error() end\n"
                               "  error('went wrong: ' .. kind)\n"
                               "end\n"),
              0);
    struct Case { const char* kind; const char* message; };
    // error() with a string puts the chunk's name and line in front; the name is the first line of
    // the source, as luaL_dostring names a chunk after its own text. Level 0 leaves that out, and
    // the number 42 becomes text. A table or nil has no text of its own, so the message gives its
    // type instead.
    const Case cases[] = {
        {"text", "[string \"function fail(kind)...\"]:5: went wrong: text"},
        {"number", "42"},
        {"table", "(error object is a table value)"},
        {"nil", "(error object is a nil value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string error;
        pushCall("fail", c.kind);
        EXPECT_FALSE(lua.call(1, 1, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(markerAlone());
        // Removes the marker, so that the next round again starts with it at index 1.
        lua_settop(L, 0);
    }
    // With no string to write to, the failure must still be returned and the stack still be cut
    // back to the marker.
    pushCall("fail", "quiet");
    EXPECT_FALSE(lua.call(1, 1, nullptr));
    EXPECT_TRUE(markerAlone());
}

TEST_F(luaInterpreterTest, RunFileReportsLoadAndRunErrorsAlike)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The QFile is closed when the lambda returns, so the text is on disk before runFile() opens
    // the path.
    const auto file = [&](const char* name, const QByteArray& text) {
        QFile out(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return folder.filePath(QLatin1String(name)).toStdString();
    };
    // Returns three values that nobody asks for; runFile() has to drop them, or markerAlone()
    // would find a height of 4.
    const std::string good = file("good.lua", "ran = true return 1, 2, 3\n");
    const std::string syntax = file("syntax.lua", "function (\n");
    const std::string fails = file("fails.lua", "error('at run time')\n");
    // Only the path is made, never the file, so that opening it fails.
    const std::string missing = folder.filePath(QStringLiteral("missing.lua")).toStdString();

    std::string error;
    lua_pushliteral(L, "marker");
    EXPECT_TRUE(lua.runFile(good.c_str(), &error));
    EXPECT_TRUE(markerAlone());
    lua_getglobal(L, "ran");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    EXPECT_FALSE(lua.runFile(syntax.c_str(), &error));
    EXPECT_EQ(error, syntax + ":1: '<name>' expected near '('");
    EXPECT_TRUE(markerAlone());
    EXPECT_FALSE(lua.runFile(fails.c_str(), &error));
    EXPECT_EQ(error, fails + ":1: at run time");
    EXPECT_TRUE(markerAlone());
    EXPECT_FALSE(lua.runFile(missing.c_str(), &error));
    // rfind() with start 0 can match only at the beginning, which makes this a test for a prefix;
    // the rest of the text depends on the system.
    EXPECT_EQ(error.rfind("cannot open " + missing + ": ", 0), 0u) << error; // then the system's reason
    EXPECT_TRUE(markerAlone());
}

// A state with small limits, so that the guards act at once.
class luaGuardsTest : public ::testing::Test
{
protected:
    // A call gets 50 ms, can be given 200 ms at most, and the state has a cap of 8 << 20 = 8388608
    // bytes. The times go through velk_guardMs, so expected texts have to use it as well, as
    // ranLonger() does.
    static luaLimits small()
    {
        luaLimits limits;
        limits.timeLimitMs = velk_guardMs(50);
        limits.timeLimitMaxMs = velk_guardMs(200);
        limits.memoryLimit = std::size_t(8) << 20;
        return limits;
    }
    // The stop's words for a budget of `ms` in the other builds.
    static std::string ranLonger(int ms) { return "script ran longer than " + std::to_string(velk_guardMs(ms)) + " ms"; }
    // Runs `chunk` through call(); its error, or "ok".
    std::string run(const char* chunk)
    {
        // Leaves the compiled chunk on the stack as the function that call(0, 0) then takes.
        EXPECT_EQ(luaL_loadstring(L, chunk), 0) << chunk;
        // call() leaves the string alone when it succeeds, so "ok" survives exactly then; its
        // return value is not needed.
        std::string error = "ok";
        lua.call(0, 0, &error);
        // Holds after success and failure alike, and lets the tests call run() again and again on
        // one state.
        EXPECT_EQ(lua_gettop(L), 0);
        return error;
    }

    luaInterpreter lua{small()};
    lua_State* L = lua.state();
};

TEST_F(luaGuardsTest, ACallOverItsBudgetIsStoppedWhereverItSpins)
{
    struct Case { const char* name; const char* chunk; };
    // Most of these chunks catch errors and go on, so a stop that pcall, xpcall or a coroutine
    // could swallow for good would leave the test hanging. The handler cases spin inside the error
    // handler itself, once after a stop and once after a plain error.
    const Case cases[] = {
        {"loop", "while true do end"},
        {"recursion in pcall", "local function f() pcall(f) while true do end end f()"},
        {"catching every error", "while true do pcall(function() while true do end end) end"},
        {"error handler", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        {"error handler after an error", "while true do xpcall(function() error('x') end, function() while true do end end) end"},
        {"coroutine", "local co = coroutine.wrap(function() while true do end end) while true do pcall(co) end"},
        {"coroutine made earlier", "while true do pcall(spinner) end"},
    };
    // Made in a call of its own, so that the coroutine is older than the call that resumes it in
    // the last case. The assertion matters: with spinner nil, that case would still loop and be
    // stopped, but would test nothing new.
    ASSERT_EQ(run("spinner = coroutine.wrap(function() while true do end end)"), "ok");
    for (const Case& k : cases) {
        const std::string error = run(k.chunk);
        // Searches instead of comparing, since the message may carry a position in front.
        EXPECT_NE(error.find(ranLonger(50)), std::string::npos) << k.name << ": " << error;
        // The stop must not outlast its call: this finite loop has to end normally on the same
        // state.
        EXPECT_EQ(run("local n = 0 for i = 1, 100000 do n = n + i end"), "ok") << "after " << k.name;
    }
}

TEST_F(luaGuardsTest, XpcallHandsErrorsToItsHandlerAsBefore)
{
    // The results go into globals because run() discards what a chunk returns. The third line
    // leaves out the handler, and pcall turns the resulting argument error into f and g.
    ASSERT_EQ(run("a, b, c = xpcall(function() return 1, 2 end, print)\n"
                  "d, e = xpcall(function() error('x', 0) end, function(m) return 'handled ' .. m end)\n"
                  "f, g = pcall(xpcall, print)"),
              "ok");
    ASSERT_EQ(luaL_dostring(L, "return tostring(a) .. b .. c .. tostring(d) .. e .. tostring(f) .. g"), 0);
    // In order: "true", 1, 2 from the first call, "false" and "handled x" from the second, "false"
    // and the argument error from the third. The function is called '?' because pcall, not a named
    // call in a script, invoked it.
    EXPECT_STREQ(lua_tostring(L, -1), "true12falsehandled xfalsebad argument #2 to '?' (value expected)");
}

TEST_F(luaGuardsTest, TheBudgetIsClampedAndAppliesToTheRunningCall)
{
    struct Case { int wanted; int inForce; };
    const int s = velk_guardScale;
    // The value in force is kept between 1 and timeLimitMaxMs: one above the maximum falls back to
    // it, while 0 and -7 rise to 1. The last row puts back the 50 ms that the script below starts
    // with.
    const Case cases[] = {{100 * s, 100 * s}, {200 * s, 200 * s}, {200 * s + 1, 200 * s}, {1, 1}, {0, 1}, {-7, 1}, {50 * s, 50 * s}};
    for (const Case& k : cases)
        EXPECT_EQ(lua.setTimeLimit(k.wanted), k.inForce) << k.wanted;
    // A lambda without captures can serve as a lua_CFunction but cannot hold the interpreter, so
    // it is recovered from the allocator's user data. The cast relies on the state having been
    // created with the luaInterpreter as that data.
    lua_pushcfunction(L, [](lua_State* state) {
        void* self = nullptr;
        lua_getallocf(state, &self);
        lua_pushinteger(state, static_cast<luaInterpreter*>(self)->setTimeLimit(int(lua_tointeger(state, 1))));
        return 1;
    });
    lua_setglobal(L, "limit");
    // The script raises its own limit while it runs. The stop must then name 120 and not 50, which
    // shows that the new limit reached the call already under way.
    const std::string raise = "limit(" + std::to_string(velk_guardMs(120)) + ") while true do end";
    EXPECT_NE(run(raise.c_str()).find(ranLonger(120)), std::string::npos);
    // The raised limit stays after the call has ended, until resetTimeLimit() goes back to the one
    // given in luaLimits.
    EXPECT_EQ(lua.timeLimit(), velk_guardMs(120));
    lua.resetTimeLimit();
    EXPECT_EQ(lua.timeLimit(), velk_guardMs(50));
}

TEST_F(luaGuardsTest, MemoryOverTheCapIsALuaErrorAndIsGivenBack)
{
    const std::size_t before = lua.memoryInUse();
    struct Case { const char* name; const char* chunk; };
    // The first chunk asks for 16 MiB at once against a cap of 8 MiB; the others grow in small
    // steps. The last catches the failure itself and then raises an error of its own, which is why
    // two outcomes are accepted below.
    const Case cases[] = {
        {"one string", "local s = string.rep('x', 16 * 1024 * 1024)"},
        {"many strings", "local t, s = {}, string.rep('x', 4096) while true do t[#t + 1] = s .. #t end"},
        {"a table", "local t = {} for i = 1, 1e9 do t[i] = i end"},
        {"caught by the script", "local t = {} pcall(function() for i = 1, 1e9 do t[i] = i end end) error('went on')"},
    };
    for (const Case& k : cases) {
        const std::string error = run(k.chunk);
        EXPECT_TRUE(error == "not enough memory" || error.find("went on") != std::string::npos) << k.name << ": " << error;
        // Allows 256 << 10 = 262144 bytes above the start, far less than any of the chunks had
        // taken, so their memory must have been released.
        EXPECT_LT(lua.memoryInUse(), before + (std::size_t(256) << 10)) << k.name;
    }
}

TEST_F(luaGuardsTest, TheControlsOwnWorkIsNeverRefusedOutsideACall)
{
    // More than the cap, but not inside a call nor recover(): Lua has nowhere
    // to take an error to there.
    const std::string big(std::size_t(12) << 20, 'x');
    lua_pushlstring(L, big.data(), big.size());
    EXPECT_EQ(lua_objlen(L, -1), big.size());
    lua_settop(L, 0);
}

TEST_F(luaGuardsTest, RecoverEndsTheWorkThatLuaFailedInsteadOfTheProcess)
{
    std::string error;
    // Leaves "fine" on the stack, yet the height expected after each failed piece of work below is
    // 0.
    EXPECT_TRUE(lua.recover([&] { lua_pushliteral(L, "fine"); }, &error));

    struct Case { const char* name; std::function<void()> work; const char* message; };
    const std::string big(std::size_t(32) << 20, 'x');
    // None of these runs inside call(): the errors come straight from API calls made by C++ code.
    // The second is raised by a metamethod that lua_getfield sets off, the third by a push of 32
    // MiB against a cap of 8 MiB.
    const Case cases[] = {
        {"an error", [&] { lua_pushliteral(L, "broken"); lua_error(L); }, "broken"},
        {"a metamethod", [&] {
             luaL_dostring(L, "return setmetatable({}, {__index = function() error('no key', 0) end})");
             lua_getfield(L, -1, "x");
         }, "no key"},
        {"past the slack", [&] { lua_pushlstring(L, big.data(), big.size()); }, "not enough memory"},
    };
    for (const Case& k : cases) {
        bool after = false;
        // A Lua error does not return to the code that caused it, so the assignment after k.work()
        // must never be reached.
        EXPECT_FALSE(lua.recover([&] { k.work(); after = true; }, &error)) << k.name;
        EXPECT_FALSE(after) << k.name;
        EXPECT_EQ(error, k.message) << k.name;
        EXPECT_EQ(lua_gettop(L), 0) << k.name;
        EXPECT_EQ(run("x = 1 + 1"), "ok") << "after " << k.name;
    }
}

TEST_F(luaGuardsTest, ACallInRecoverIsGuardedAndItsErrorEndsTheWork)
{
    struct Case { const char* name; const char* function; std::string message; };
    // An empty message stands for success. Each function gets the number 7, which "bad 7" repeats
    // and the first one stores in the global n.
    const Case cases[] = {
        {"fine", "function f(t) n = t end", ""},
        {"an error", "function f(t) error('bad ' .. t, 0) end", "bad 7"},
        {"over the budget", "function f(t) while true do end end", ranLonger(50)},
        {"over the cap", "function f(t) local s = string.rep('x', 16 * 1024 * 1024) end", "not enough memory"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(luaL_dostring(L, k.function), 0) << k.name;
        bool after = false;
        std::string error;
        const bool done = lua.recover(
            [&] {
                lua_getglobal(L, "f");
                lua_pushinteger(L, 7);
                // Gives no result to test: a failure leaves the lambda here, skips the next line
                // and comes out as the return value of recover().
                lua.callInRecover(1, 0);
                after = true;
            },
            &error);
        EXPECT_EQ(done, k.message.empty()) << k.name;
        EXPECT_EQ(after, done) << k.name;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.name << ": " << error;
        EXPECT_EQ(lua_gettop(L), 0) << k.name;
        // The next call has a budget of its own.
        EXPECT_EQ(run("local n = 0 for i = 1, 100000 do n = n + i end"), "ok") << "after " << k.name;
    }
    // Still 7 from the first case, since the loops run in between count in a local n.
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tointeger(L, -1), 7);
}

TEST_F(luaGuardsTest, AScriptsOwnHookLeavesTheGuardCounting)
{
    struct Case { const char* name; const char* chunk; };
    // debug.sethook replaces or removes the hook of a Lua thread, so each chunk tries to end the
    // counting from another side. The last one sets no hook: it depends on the debug.sethook()
    // that the check after the previous case ran.
    const Case cases[] = {
        {"hook removed", "debug.sethook() while true do end"},
        {"hook removed with nil", "debug.sethook(nil) while true do end"},
        {"line hook", "debug.sethook(function() end, 'l') while true do end"},
        {"call hook, no count", "debug.sethook(function() end, 'cr', 0) local f = function() end while true do f() end"},
        {"count of one", "debug.sethook(function() end, '', 1) while true do end"},
        {"count far apart", "debug.sethook(function() end, '', 1e9) while true do end"},
        {"hook function removed", "debug.sethook(function() debug.sethook() end, '', 10) while true do end"},
        {"a coroutine's hook removed", "coroutine.wrap(function() debug.sethook() while true do end end)()"},
        {"another thread's hook removed",
         "local co = coroutine.create(function() while true do end end) debug.sethook(co)"
         " error(select(2, coroutine.resume(co)), 0)"},
        {"removed in an earlier call", "while true do end"},
    };
    for (const Case& k : cases) {
        const std::string error = run(k.chunk);
        EXPECT_NE(error.find(ranLonger(50)), std::string::npos) << k.name << ": " << error;
        // Also clears the hook this case has set, so that the next one starts without it.
        EXPECT_EQ(run("debug.sethook() local n = 0 for i = 1, 100000 do n = n + i end"), "ok") << "after " << k.name;
    }
    // The script's hook outlives a stop, and goes on with its own count.
    const std::string stopped = run("lines, counts = 0, 0\n"
                                    "debug.sethook(function(event) if event == 'line' then lines = lines + 1"
                                    " else counts = counts + 1 end end, 'l', 1000)\n"
                                    "while true do end");
    EXPECT_NE(stopped.find(ranLonger(50)), std::string::npos) << stopped;
    ASSERT_EQ(run("lines, counts = 0, 0\n"
                  "local x = 0\n"
                  "for i = 1, 10000 do x = x + i end\n"
                  "local _, mask, count = debug.gethook()\n"
                  "debug.sethook()\n"
                  "result = lines .. ' ' .. mask .. ' ' .. count"),
              "ok");
    ASSERT_EQ(luaL_dostring(L, "return result"), 0);
    // The mask and count must be those the script passed, 'l' and 1000, whatever else is counting.
    EXPECT_STREQ(lua_tostring(L, -1), "10004 l 1000");
}
}
