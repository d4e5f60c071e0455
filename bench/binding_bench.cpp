// What the Lua binding and a router poll cost, each against an empty C
// function called the same way from Lua, measured in the same run:
//  - an empty bound member, velk:empty(), against an empty C function reached
//    through a userdata and its metatable;
//  - a bound member taking three integers, velk:three(10, 1, 16), against the
//    same empty C function given the same arguments;
//  - velk:routerPoll(10, 1, 16) of a script control on the embedded facility,
//    nobody registered, against an empty C function in a plain table (what a
//    script pays for asking);
//  - the same poll while another client is registered for the range, so that
//    each poll reports 16 states to it.
// Each runs three times, the runs of all shuffled; the ratios are of the medians. Runs on the facility
// that CC_ROOT and CC_SYSTEM name, by default the demo's (device 10).
#include "luaClass.h"
#include "scriptor.h"
#include "velk_shim_loader.h"
#include "velk_shim_simulation.h"
#include "benchMain.h"
#include "benchScriptControl.h"
#include "ratioReporter.h"

#include <cstdlib>

#include <lua.hpp>

#include <QApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int batch = 1000;
constexpr int repetitions = 3;

// Runs `chunk` once per iteration in L; each run is `batch` calls.
void runChunk(benchmark::State& state, lua_State* L, const char* chunk)
{
    if (luaL_loadstring(L, chunk) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

int emptyFunction(lua_State*)
{
    return 0;
}

// velk: a userdata whose metatable's __index holds the empty C function under both names.
lua_State* bareState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, emptyFunction);
    lua_setfield(L, -2, "empty");
    lua_pushcfunction(L, emptyFunction);
    lua_setfield(L, -2, "three");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "velk");
    return L;
}

class probe
{
public:
    void empty() {}
    void three(int device, int first, int last) { sum += device + first + last; }
    long sum = 0;
};

lua_State* boundState(probe* object)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaClass<probe>(L, "loader", "probe").addFunction<&probe::empty>("empty").addFunction<&probe::three>("three");
    luaClass<probe>::push(L, "loader", "probe", object);
    lua_setglobal(L, "velk");
    return L;
}

const char* const emptyLoop = "for i = 1, 1000 do velk:empty() end";
const char* const threeLoop = "for i = 1, 1000 do velk:three(10, 1, 16) end";

void emptyCFunction(benchmark::State& state)
{
    lua_State* L = bareState();
    runChunk(state, L, emptyLoop);
    lua_close(L);
}
BENCHMARK(emptyCFunction)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

void boundEmptyMember(benchmark::State& state)
{
    probe object;
    lua_State* L = boundState(&object);
    runChunk(state, L, emptyLoop);
    lua_close(L);
}
BENCHMARK(boundEmptyMember)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

void emptyCFunctionThreeArguments(benchmark::State& state)
{
    lua_State* L = bareState();
    runChunk(state, L, threeLoop);
    lua_close(L);
}
BENCHMARK(emptyCFunctionThreeArguments)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

void boundThreeIntegers(benchmark::State& state)
{
    probe object;
    lua_State* L = boundState(&object);
    runChunk(state, L, threeLoop);
    lua_close(L);
    benchmark::DoNotOptimize(object.sum);
}
BENCHMARK(boundThreeIntegers)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

// velk.routerPoll as an empty C function in a plain table.
void emptyCFunctionInTable(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, emptyFunction);
    lua_setfield(L, -2, "routerPoll");
    lua_setglobal(L, "velk");
    runChunk(state, L, "for i = 1, 1000 do velk:routerPoll(10, 1, 16) end");
    lua_close(L);
}
BENCHMARK(emptyCFunctionInTable)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

// A script control whose ParentCallback polls device 10 `batch` times.
std::unique_ptr<scriptor> pollingControl()
{
    return benchScriptControl("poll",
                              "function ParentCallback(c) for i = 1, 1000 do velk:routerPoll(10, 1, 16) end end\n");
}

void pollFromScript(benchmark::State& state, std::unique_ptr<scriptor> c)
{
    for (auto _ : state) {
        QString command = QStringLiteral("poll=");
        c->setCaption(command);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void routerPoll(benchmark::State& state)
{
    velk_shim_simulation::reset();
    // The comms thread running, as it is in a host once anything was delivered.
    velk_shim_simulation::injectRouter(10, 1, 1);
    velk_shim_simulation::flush();
    pollFromScript(state, pollingControl());
    velk_shim_simulation::reset();
}
BENCHMARK(routerPoll)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

// Counts the router states it is told.
class counter : public IccClientCallback
{
public:
    void cccRtrRevertive(int, int, int) override { ++count; }
    std::atomic<long> count{0};
};

void routerPollReported(benchmark::State& state)
{
    velk_shim_simulation::reset();
    counter listener;
    velk_shim_loader::csiShim()->reg(&listener, 10, 1, 16, 0);
    auto c = pollingControl();
    for (auto _ : state) {
        QString command = QStringLiteral("poll=");
        c->setCaption(command);
        velk_shim_simulation::flush();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    c.reset();
    velk_shim_loader::csiShim()->unreg(&listener, 0, 0);
    velk_shim_simulation::reset();
}
BENCHMARK(routerPollReported)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(repetitions);

}

int main(int argc, char** argv)
{
    // Without a facility named, the demo's, which has device 10.
    benchInDemoFacility();
    benchQuietOffscreen();
    QApplication app(argc, argv);

    // The repetitions of all benchmarks run shuffled, so that both sides of a
    // ratio meet the same load on a shared machine; the command line may say otherwise.
    ratioReporter reporter(2, " times (medians)");
    benchRun(argc, argv, reporter, {"--benchmark_enable_random_interleaving=true"});
    reporter.printRatio("bound empty member vs empty C function through userdata", "boundEmptyMember",
                        "emptyCFunction");
    reporter.printRatio("bound member of three integers vs empty C function through userdata, same arguments",
                        "boundThreeIntegers", "emptyCFunctionThreeArguments");
    reporter.printRatio("velk:routerPoll(10, 1, 16) vs empty C function", "routerPoll", "emptyCFunctionInTable");
    reporter.printRatio("velk:routerPoll(10, 1, 16) reported to a listener vs empty C function", "routerPollReported",
                        "emptyCFunctionInTable");
    return 0;
}
