#pragma once
// What the benchmark programs' main() share, as the tests share velk_test_main:
// the demo facility unless one is named, the offscreen platform unless one is
// set, debug output dropped, and the runs with the flags a program gives by
// default ahead of the command line's own. Each is called before the
// program's application is made.

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// The facility that CC_ROOT and CC_SYSTEM name, by default the demo's.
inline void benchInDemoFacility()
{
    setenv("CC_ROOT", VELK_DEMO_ROOT, 0);
    setenv("CC_SYSTEM", "facility", 0);
}

// The controls' debug output would swamp the tables.
inline void benchDiscardDebugOutput()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Widgets on the offscreen platform unless QT_QPA_PLATFORM names another,
// their debug output dropped.
inline void benchQuietOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchDiscardDebugOutput();
}

// Runs the benchmarks the command line selects, reporting through `reporter`.
// `defaults` go before the command line's flags, so that a flag given there wins.
inline void benchRun(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
                     std::initializer_list<const char*> defaults = {})
{
    std::vector<std::string> flags(defaults.begin(), defaults.end());
    std::vector<char*> arguments(argv, argv + 1);
    for (std::string& flag : flags)
        arguments.push_back(flag.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
