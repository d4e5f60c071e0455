// The panel host's start on the demo panel, to the quit of --quit-after 0,
// against a bare toolkit program that shows one widget and quits the same way,
// both started as processes on the offscreen platform in the same run.
#include "benchMain.h"
#include "ratioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs the program to its end with its output discarded; false when it could
// not start or did not end with 0.
bool run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void startProcess(benchmark::State& state, const std::vector<std::string>& arguments)
{
    for (auto _ : state) {
        if (!run(arguments)) {
            state.SkipWithError((arguments[0] + " did not end with 0").c_str());
            return;
        }
    }
}

void hostStart(benchmark::State& state)
{
    startProcess(state, {VELK_HOST_EXE, "--quit-after", "0", VELK_DEMO_PANEL});
}

void bareStart(benchmark::State& state)
{
    startProcess(state, {VELK_BARE_EXE});
}

// Not the floor: the same with a line of text, for how much of the rest is
// text at all.
void bareTextStart(benchmark::State& state)
{
    startProcess(state, {VELK_BARE_EXE, "--text"});
}

} // namespace

BENCHMARK(hostStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(bareStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(bareTextStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // Both on the offscreen platform, in the demo facility, as the tests run.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchInDemoFacility();
    setenv("CC_WORKSTATION", "1", 0);
    // Debug output to standard error (into /dev/null), as the earlier runs measured it.
    setenv("VELK_DEBUG", "1", 0);

    // The demo panel's log control reads the demo's log database, made once.
    if (!run({VELK_LOGDB_EXE, "--if-missing", VELK_DEMO_ROOT "/facility/data/demo_log.sqlite"})) {
        std::fprintf(stderr, "host_bench: cannot make the demo's log database\n");
        return 1;
    }

    ratioReporter reporter;
    benchRun(argc, argv, reporter);
    if (const double times = reporter.ratio("hostStart", "bareStart"))
        std::printf("panel host on the demo panel vs a bare application showing one widget: %.2f times the bare start\n",
            times);
    if (const double times = reporter.ratio("hostStart", "bareTextStart"))
        std::printf("panel host on the demo panel vs the bare application with a line of text: %.2f times\n", times);
    if (const double times = reporter.ratio("bareTextStart", "bareStart"))
        std::printf("the bare application with a line of text vs without: %.2f times\n", times);
    return 0;
}
