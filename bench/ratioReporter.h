#pragma once
// The console reporter of the benchmark programs that hold two runs against
// each other: it keeps each benchmark's real time per iteration (by name, the
// part before the first '/'), so the program prints how they compare at the end.
// Run with repetitions, a benchmark's median stands for it, not its last run.
// A ratio prints with the decimals and the words after it that the program
// gives ("%.2f times" by default).

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

class ratioReporter : public benchmark::ConsoleReporter
{
public:
    explicit ratioReporter(int decimals = 2, const char* after = " times")
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular), m_decimals(decimals), m_after(after)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_time[name] = run.GetAdjustedRealTime();
                m_median[name] = true;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !m_median[name]) {
                m_time[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `slow` over that of `fast`; 0 when either did not run.
    double ratio(const std::string& slow, const std::string& fast) const
    {
        const auto s = m_time.find(slow);
        const auto f = m_time.find(fast);
        return s != m_time.end() && f != m_time.end() && f->second > 0 ? s->second / f->second : 0;
    }

    // "`what`: " and the ratio of `slow` over `fast`, where both ran.
    void printRatio(const char* what, const std::string& slow, const std::string& fast) const
    {
        if (const double times = ratio(slow, fast))
            std::printf("%s: %.*f%s\n", what, m_decimals, times, m_after);
    }

private:
    int m_decimals;
    const char* m_after;
    std::map<std::string, double> m_time;
    std::map<std::string, bool> m_median;
};
