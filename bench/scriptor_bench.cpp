// What the script control's hand-over and binding cost, each against the bare
// Lua operation it wraps, measured in the same run:
//  - a router revertive injected into the comms client until a trivial
//    RevertiveCallback has run, against a lua_pcall of an empty Lua function
//    and against the floor of building its table by hand (presized, six
//    fields) and calling the function; also with the debug line of every
//    revertive going through the panel host's standard error handler (into
//    /dev/null);
//  - velk:routerPoll called from Lua, against an empty C function called from Lua.
// Runs on the facility that CC_ROOT and CC_SYSTEM name, by default the demo's.
#include "hostStandardError.h"
#include "scriptor.h"
#include "velk_shim_simulation.h"
#include "benchMain.h"
#include "benchScriptControl.h"
#include "ratioReporter.h"

#include <cstdlib>

#include <lua.hpp>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <atomic>
#include <thread>

namespace {

// A control running `text`, its debug output discarded.
std::unique_ptr<scriptor> control(const QByteArray& text)
{
    return benchScriptControl("bench", text);
}

// The script answers "n=<count>": with the facility's debug tooltip on, a
// control records every reply of a query under the reply's first key, so a
// bare count would add a key to the tooltip at every look, and the tooltip
// rebuilt from all of them would grow with the run.
int scriptCount(scriptor* c)
{
    QString query = QStringLiteral("return=n");
    c->setCaption(query);
    return query.section(QLatin1Char('='), 1).toInt();
}

constexpr int batch = 1000;

void injectUntilCalled(benchmark::State& state)
{
    velk_shim_simulation::reset();
    auto c = control("n = 0\n"
                     "function RevertiveCallback(t) n = n + 1 end\n"
                     "function ParentCallback(c) return 'n=' .. n end\n");
    c->doreg(10, 1, 16, luaRef());
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            velk_shim_simulation::injectRouter(10, 1 + i % 16, 1 + i % 16);
        expected += batch;
        do {
            velk_shim_simulation::flush();
            QCoreApplication::sendPostedEvents();
        } while (scriptCount(c.get()) < expected);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    c.reset();
    velk_shim_simulation::reset();
}

void revertiveToCallback(benchmark::State& state)
{
    injectUntilCalled(state);
}
BENCHMARK(revertiveToCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same path with its threads at work together, as in a facility: a
// producer injects while the control takes the changes in, so the time is
// that of the slowest step rather than of the steps in turn.
void revertivePipelined(benchmark::State& state)
{
    velk_shim_simulation::reset();
    auto c = control("n = 0\n"
                     "function RevertiveCallback(t) n = n + 1 end\n"
                     "function ParentCallback(c) return 'n=' .. n end\n");
    c->doreg(10, 1, 16, luaRef());
    int expected = 0;
    for (auto _ : state) {
        std::atomic<bool> injected{false};
        std::thread producer([&] {
            for (int i = 0; i < batch; ++i)
                velk_shim_simulation::injectRouter(10, 1 + i % 16, 1 + i % 16);
            injected = true;
        });
        expected += batch;
        while (!injected)
            QCoreApplication::sendPostedEvents();
        producer.join();
        do {
            velk_shim_simulation::flush();
            QCoreApplication::sendPostedEvents();
        } while (scriptCount(c.get()) < expected);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    c.reset();
    velk_shim_simulation::reset();
}
BENCHMARK(revertivePipelined)->Unit(benchmark::kMillisecond)->UseRealTime();

// Standard error goes to /dev/null meanwhile, as it would to a log file.
void revertiveThroughHostOutput(benchmark::State& state)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    hostStandardError::start();
    const QtMessageHandler before = qInstallMessageHandler(hostStandardError::messageHandler);
    injectUntilCalled(state);
    qInstallMessageHandler(before);
    hostStandardError::finish();
    dup2(saved, STDERR_FILENO);
    close(null);
    close(saved);
}
BENCHMARK(revertiveThroughHostOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: what a RevertiveCallback call needs of Lua at least.
void bareLuaPresizedTable(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "n = 0 function empty(t) n = n + 1 end");
    const std::string name = "CAM 1";
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            lua_getglobal(L, "empty");
            lua_createtable(L, 0, 6);
            lua_pushliteral(L, "device");
            lua_pushinteger(L, 10);
            lua_rawset(L, -3);
            lua_pushliteral(L, "index");
            lua_pushinteger(L, 1 + i % 16);
            lua_rawset(L, -3);
            lua_pushliteral(L, "info");
            lua_pushinteger(L, 1 + i % 16);
            lua_rawset(L, -3);
            lua_pushliteral(L, "sinfo");
            lua_pushlstring(L, name.data(), name.size());
            lua_rawset(L, -3);
            lua_pushliteral(L, "database");
            lua_pushinteger(L, 0);
            lua_rawset(L, -3);
            lua_pushliteral(L, "type");
            lua_pushstring(L, "ROUTER");
            lua_rawset(L, -3);
            lua_pcall(L, 1, 1, 0);
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    lua_close(L);
}
BENCHMARK(bareLuaPresizedTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void bareLuaPcall(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function empty(t) end");
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            lua_getglobal(L, "empty");
            lua_newtable(L);
            lua_pcall(L, 1, 1, 0);
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    lua_close(L);
}
BENCHMARK(bareLuaPcall)->Unit(benchmark::kMillisecond)->UseRealTime();

void luaRouterPoll(benchmark::State& state)
{
    velk_shim_simulation::reset();
    auto c = control("function ParentCallback(c) for i = 1, 1000 do velk:routerPoll(10, 1, 16) end end\n");
    for (auto _ : state) {
        QString command = QStringLiteral("poll=");
        c->setCaption(command);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    c.reset();
    velk_shim_simulation::reset();
}
BENCHMARK(luaRouterPoll)->Unit(benchmark::kMillisecond)->UseRealTime();

int emptyFunction(lua_State*)
{
    return 0;
}

void luaEmptyCFunction(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, emptyFunction);
    lua_setfield(L, -2, "routerPoll");
    lua_setglobal(L, "velk");
    luaL_loadstring(L, "for i = 1, 1000 do velk:routerPoll(10, 1, 16) end");
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pcall(L, 0, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    lua_close(L);
}
BENCHMARK(luaEmptyCFunction)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    // Without a facility named, the demo's, which has device 10.
    benchInDemoFacility();
    benchQuietOffscreen();
    QApplication app(argc, argv);

    ratioReporter reporter(1, " times the bare cost");
    benchRun(argc, argv, reporter);
    reporter.printRatio("revertive to RevertiveCallback vs lua_pcall of an empty function", "revertiveToCallback",
                        "bareLuaPcall");
    reporter.printRatio("revertive to RevertiveCallback vs a presized six-field table and lua_pcall",
                        "revertiveToCallback", "bareLuaPresizedTable");
    reporter.printRatio("the same, producer and control at work together, vs a presized six-field table and lua_pcall",
                        "revertivePipelined", "bareLuaPresizedTable");
    reporter.printRatio("the same through the host's standard error vs a presized six-field table and lua_pcall",
                        "revertiveThroughHostOutput", "bareLuaPresizedTable");
    reporter.printRatio("velk:routerPoll vs an empty C function, called from Lua", "luaRouterPoll",
                        "luaEmptyCFunction");
    return 0;
}
