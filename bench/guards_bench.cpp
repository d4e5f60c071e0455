// What the script guards cost: a call the size of a RevertiveCallback (a new
// table of six fields handed to a trivial function under pcall) through
// luaInterpreter, with the instruction-count hook and the counting allocator
// and without them, in the same run; and what the way in costs besides (the
// script's locale and the C frame below the script) against lua_pcall.
#include "benchMain.h"
#include "luaInterpreter.h"
#include "luaRef.h"
#include "ratioReporter.h"

#include <lua.hpp>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int batch = 1000;

// `bare`: the unguarded state called with lua_pcall instead of call().
void revertiveSizedCall(benchmark::State& state, luaInterpreter::guarding mode, bool bare = false)
{
    luaInterpreter lua(luaLimits(), mode);
    lua_State* L = lua.state();
    luaL_dostring(L, "n = 0\n"
                     "local function count(t) n = n + t.index end\n"
                     "function RevertiveCallback(t) pcall(count, t) end\n");
    const luaRef callback = luaRef::global(L, "RevertiveCallback");
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            callback.push(L);
            luaRef table = luaRef::newTable(L);
            table.set("device", 10);
            table.set("index", i);
            table.set("info", 3);
            table.set("sinfo", "CAM 3");
            table.set("database", 0);
            table.set("type", "ROUTER");
            table.push(L);
            table.release();
            if (bare)
                lua_pcall(L, 1, 1, 0);
            else
                lua.call(1, 1, nullptr);
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void bareCall(benchmark::State& state)
{
    revertiveSizedCall(state, luaInterpreter::unguarded, true);
}
BENCHMARK(bareCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void guardedCall(benchmark::State& state)
{
    revertiveSizedCall(state, luaInterpreter::guarded);
}
BENCHMARK(guardedCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void unguardedCall(benchmark::State& state)
{
    revertiveSizedCall(state, luaInterpreter::unguarded);
}
BENCHMARK(unguardedCall)->Unit(benchmark::kMillisecond)->UseRealTime();

// A script that spends its time in Lua: where the hook looks at the clock.
void loopChunk(benchmark::State& state, luaInterpreter::guarding mode)
{
    luaInterpreter lua(luaLimits(), mode);
    lua_State* L = lua.state();
    luaL_loadstring(L, "local n = 0 for i = 1, 100000 do n = n + i % 7 end return n");
    const luaRef chunk = luaRef::pop(L);
    for (auto _ : state) {
        chunk.push(L);
        lua.call(0, 0, nullptr);
    }
}

void guardedLoop(benchmark::State& state)
{
    loopChunk(state, luaInterpreter::guarded);
}
BENCHMARK(guardedLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void unguardedLoop(benchmark::State& state)
{
    loopChunk(state, luaInterpreter::unguarded);
}
BENCHMARK(unguardedLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}

// The machine is shared: each benchmark runs several times, interleaved
// with the others, and the fastest run of each is the one compared (it is
// listed last).
class fastestRunReporter : public ratioReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> ordered = runs;
        std::stable_sort(ordered.begin(), ordered.end(), [](const Run& a, const Run& b) {
            const bool aIteration = a.run_type == Run::RT_Iteration;
            const bool bIteration = b.run_type == Run::RT_Iteration;
            if (aIteration != bIteration)
                return aIteration;
            return aIteration && a.GetAdjustedRealTime() > b.GetAdjustedRealTime();
        });
        ratioReporter::ReportRuns(ordered);
    }
};

int main(int argc, char** argv)
{
    fastestRunReporter reporter;
    benchRun(argc, argv, reporter, {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true"});
    const auto print = [&](const char* what, const char* slow, const char* fast) {
        if (const double times = reporter.ratio(slow, fast))
            std::printf("%s: %.1f %% added by the guards\n", what, (times - 1) * 100);
    };
    print("RevertiveCallback-sized call through luaInterpreter", "guardedCall", "unguardedCall");
    print("100,000 Lua loop iterations in one call", "guardedLoop", "unguardedLoop");
    if (const double times = reporter.ratio("unguardedCall", "bareCall"))
        std::printf("RevertiveCallback-sized call: %.1f %% added by the way in (locale, frame) to lua_pcall\n",
                    (times - 1) * 100);
    return 0;
}
