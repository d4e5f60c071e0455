// The log filter's costs, each held against a floor, in one run (medians of 3):
// - the in-memory test of live entries with one pattern entry, against a
//   regular expression of the same rule compiled once, and against the
//   entry's matcher alone;
// - the same for a general pattern ("_" in it);
// - the test with no filter at all, against a function that returns true;
// - loads of 2000 rows from a 1,000,000-row SQLite log by the query thread,
//   filtered by device and level, and by a rare text pattern with and
//   without the log's trigram index;
// - the same loads, and the unfiltered one, from a 10,000,000-row log, the
//   text pattern against the plainest query that takes the newest candidates
//   inside the index lookup, stepped through the SQLite library (the rows
//   compared, too).
// The 1,000,000-row log is made once in the build folder; its indexes are
// added to it where it lacks them. The 10,000,000-row log is made once too,
// by the first run of its benchmarks (several minutes; leave them out with
// --benchmark_filter=-10M).

#include "benchLogConnection.h"
#include "benchMain.h"
#include "chronicle_getData.h"
#include "dbConnection.h"
#include "demoLogMix.h"
#include "filterEntry.h"
#include "logDatabase.h"
#include "logFilter.h"
#include "logQueryText.h"
#include "millionRowLog.h"
#include "tenMillionRowLog.h"
#include "ratioReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A benchmark's median over its repetitions, by function name.
class medianReporter : public ratioReporter
{
public:
    // Single repetitions are passed on but not stored here, so median() knows a benchmark only
    // once its repetitions have been aggregated. The key is the bare function name, without
    // suffixes for repetitions or real time, which is why main can look it up by that name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ratioReporter::ReportRuns(runs);
    }
    // In the time unit the benchmark was registered with. 0 stands for "no median", as when a
    // command line filter left the benchmark out.
    double median(const std::string& name) const
    {
        const auto found = m_median.find(name);
        return found == m_median.end() ? 0 : found->second;
    }
    // Both benchmarks must be registered in the same unit, since the numbers are divided as they
    // are: 30 ns over 20 ns gives 1.5. A missing side gives 0, not a division by zero.
    double medianRatio(const std::string& slow, const std::string& fast) const
    {
        const double s = median(slow), f = median(fast);
        return s > 0 && f > 0 ? s / f : 0;
    }

private:
    std::map<std::string, double> m_median;
};

// Live entries as the demo facility reports them.
const std::vector<logEntry>& liveEntries()
{
    // Made on the first call and then shared, so every in-memory benchmark tests the same entries.
    // The callers fetch them before their timed loop, which keeps the making out of the times. The
    // count has to stay 1024 because those loops wrap their index with & 1023.
    static const std::vector<logEntry> entries = [] {
        demoLogMix mix(3);
        const QList<logEntry> made = mix.history(1024, QDateTime::currentDateTime(), 3600);
        return std::vector<logEntry>(made.begin(), made.end());
    }();
    return entries;
}

// The rule as a regular expression: "%" any run, "_" any one character, the
// rest itself, without regard to case, trailing spaces dropped first.
QRegularExpression ruleExpression(const QString& pattern)
{
    QString expression;
    // Characters are escaped one at a time, so a "." or "(" in a pattern stands for itself.
    // "VTR_%" becomes "VTR" followed by "." and ".*", which needs at least one character after
    // "VTR".
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchored because the rule covers the whole text, not a part of it; the dot must also match
    // line breaks, or "%" would stop at the first one.
    QRegularExpression compiled(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption
                                    | QRegularExpression::UseUnicodePropertiesOption);
    // Has the expression compiled now, so that the first timed match does not pay for it.
    compiled.optimize();
    return compiled;
}

// Drops only the space character, not tabs or line breaks: "VTR_1  " gives "VTR_1", and a text of
// nothing but spaces gives an empty one.
QString withoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// These must stay the same as the patterns written out in the filter commands of matchesPattern
// and matchesGeneral, or the floors would measure another rule than the filter does.
const char* const textPattern = "%lock lost%";
const char* const generalPattern = "VTR_%";

void matchesText(benchmark::State& state, const char* command)
{
    logFilter filter;
    // The command is parsed before the loop, so only the test of an entry is timed.
    filter.applyCommand(QLatin1String(command));
    const std::vector<logEntry>& entries = liveEntries();
    size_t i = 0, kept = 0;
    for (auto _ : state) {
        // The mask walks the 1024 entries in a circle: after index 1023, 1024 & 1023 is 0 again.
        // It is cheaper than a division, which would weigh on times this short.
        const logEntry& e = entries[i++ & 1023];
        kept += filter.matches(e.when, e.level, e.state, e.device, e.process, e.group, e.text);
    }
    benchmark::DoNotOptimize(kept);
    // The share of tested entries that passed, from 0 to 1: 256 kept of 1024 shows as 0.25.
    // Comparing it with the share of the floor for the same pattern shows whether both apply the
    // same rule.
    state.counters["kept"] = double(kept) / double(state.iterations());
}

void regexFloor(benchmark::State& state, const char* pattern, bool device)
{
    const QRegularExpression expression = ruleExpression(QLatin1String(pattern));
    const std::vector<logEntry>& entries = liveEntries();
    size_t i = 0, kept = 0;
    for (auto _ : state) {
        const logEntry& e = entries[i++ & 1023];
        // Trimming belongs to the rule, so it is timed with the match; device selects the field
        // that the compared filter command looks at.
        kept += expression.match(withoutTrailingSpaces(device ? e.device : e.text)).hasMatch();
    }
    benchmark::DoNotOptimize(kept);
    state.counters["kept"] = double(kept) / double(state.iterations());
}

// Takes the same entries and field as the filter run, so the difference between the two is what
// logFilter adds around its matcher.
void matcherAlone(benchmark::State& state, const char* pattern, bool device)
{
    const filterEntryMatcher matcher{QLatin1String(pattern)};
    const std::vector<logEntry>& entries = liveEntries();
    size_t i = 0, kept = 0;
    for (auto _ : state) {
        const logEntry& e = entries[i++ & 1023];
        kept += matcher.matches(device ? e.device : e.text);
    }
    benchmark::DoNotOptimize(kept);
    state.counters["kept"] = double(kept) / double(state.iterations());
}

void matchesPattern(benchmark::State& state) { matchesText(state, "Filter.Text.set=%lock lost%"); }
void patternRegexFloor(benchmark::State& state) { regexFloor(state, textPattern, false); }
void patternMatcherAlone(benchmark::State& state) { matcherAlone(state, textPattern, false); }
void matchesGeneral(benchmark::State& state) { matchesText(state, "Filter.Devices.set=VTR_%"); }
void generalRegexFloor(benchmark::State& state) { regexFloor(state, generalPattern, true); }
void generalMatcherAlone(benchmark::State& state) { matcherAlone(state, generalPattern, true); }

void matchesNoFilter(benchmark::State& state)
{
    const logFilter filter;
    const std::vector<logEntry>& entries = liveEntries();
    size_t i = 0, kept = 0;
    for (auto _ : state) {
        const logEntry& e = entries[i++ & 1023];
        kept += filter.matches(e.when, e.level, e.state, e.device, e.process, e.group, e.text);
    }
    benchmark::DoNotOptimize(kept);
}

// The same call shape, answering true.
__attribute__((noinline)) bool acceptsAll(const QDateTime&, int, int, const QString&, const QString&,
                                          const QString&, const QString&)
{
    return true;
}

void returnTrue(benchmark::State& state)
{
    // Called through a pointer the compiler cannot see through, as matches()
    // is called into the library.
    bool (*volatile accepts)(const QDateTime&, int, int, const QString&, const QString&, const QString&,
                             const QString&) = acceptsAll;
    // The arguments come from the same entries as in matchesNoFilter, so reading them costs both
    // sides alike and the ratio shows the filter's own work.
    const std::vector<logEntry>& entries = liveEntries();
    size_t i = 0, kept = 0;
    for (auto _ : state) {
        const logEntry& e = entries[i++ & 1023];
        kept += accepts(e.when, e.level, e.state, e.device, e.process, e.group, e.text);
    }
    benchmark::DoNotOptimize(kept);
}

// The log, with the indexes of today's schema and the text index.
QString indexedLog()
{
    // Runs once per process, and a failure is remembered too: the path is then empty and each load
    // benchmark skips itself instead of trying again.
    static const QString file = [] {
        const QString path = millionRowLogFile("filter_bench");
        if (path.isEmpty())
            return path;
        logDatabase database(QStringLiteral("bench-indexes"));
        // The statistics are gathered last so that they take in the text index as well. The
        // database object goes out of scope before any load opens its own connection.
        if (!database.open(path, false) || !database.addTextIndex() || !database.analyze()) {
            std::fprintf(stderr, "filter_bench: %s\n", qPrintable(database.lastError()));
            return QString();
        }
        return path;
    }();
    return file;
}

class printingSink : public IDatabaseMessage
{
public:
    void databaseMessage(const QString& text) override { std::fprintf(stderr, "filter_bench: %s\n", qPrintable(text)); }
};

QString tenMillionLog()
{
    static const QString file = tenMillionRowLogFile("filter_bench");
    return file;
}

// The control's query thread on an open connection to the log, with the
// query the control builds for the connection (or without the text index).
void load(benchmark::State& state, const QStringList& filterCommands, bool textIndex, const QString& file)
{
    printingSink sink;
    dbConnection connection(false, QString(), &sink);
    if (!benchConnectLog(connection, file, state))
        return;
    if (textIndex && connection.logTextIndex().isEmpty()) {
        state.SkipWithError("the log has no text index");
        return;
    }
    logFilter filter;
    for (const QString& command : filterCommands)
        filter.applyCommand(command);
    logQuerySettings settings;
    settings.driverName = connection.driverName();
    settings.maxShow = 2000;
    const QString text = logQueryText(settings, filter.whereClause(QStringLiteral("log"), true, settings.driverName,
                                                                   textIndex ? connection.logTextIndex() : QString(),
                                                                   logQueryNewest(settings)));
    chronicle_getData thread(text, &connection, 2000, &sink, false);
    thread.wait();
    for (auto _ : state) {
        thread.newQuery(text);
        thread.wait();
    }
    state.counters["rows"] = thread.readCount();
}

const QStringList deviceAndLevel = {QStringLiteral("Filter.Devices.set=VTR_1"), QStringLiteral("Filter.Level.Info=false"),
                                    QStringLiteral("Filter.Level.Minor.Warning=false"),
                                    QStringLiteral("Filter.Level.Major.Warning=false")};
const QStringList exactDevice = {QStringLiteral("Filter.Devices.set=CLOCK_MCR")};
// Used both with and without the text index, so those two loads differ only in the where clause
// built for them.
const QStringList rareText = {QStringLiteral("Filter.Text.set=%antenna fault - ack%")};

void loadDeviceAndLevel(benchmark::State& state) { load(state, deviceAndLevel, true, indexedLog()); }
void loadExactDevice(benchmark::State& state) { load(state, exactDevice, true, indexedLog()); }
void loadTextIndexed(benchmark::State& state) { load(state, rareText, true, indexedLog()); }
void loadTextScanned(benchmark::State& state) { load(state, rareText, false, indexedLog()); }

void load10MUnfiltered(benchmark::State& state) { load(state, {}, true, tenMillionLog()); }
void load10MDeviceAndLevel(benchmark::State& state) { load(state, deviceAndLevel, true, tenMillionLog()); }
void load10MExactDevice(benchmark::State& state) { load(state, exactDevice, true, tenMillionLog()); }
void load10MTextIndexed(benchmark::State& state) { load(state, rareText, true, tenMillionLog()); }

// The floor of the text load: the newest candidates straight from the index
// lookup, then looked up and ordered, stepped through the SQLite library
// with the texts copied out. Its rows are checked against the plain query's.
void load10MTextFloor(benchmark::State& state)
{
    const QString file = tenMillionLog();
    sqlite3* db = nullptr;
    if (file.isEmpty() || sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the log");
        return;
    }
    const char* columns = "SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,log.process_id,log.text,"
                          "log.usergroup FROM historical_log log WHERE ";
    const std::string floor = std::string(columns)
        + "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%antenna fault - ack%' "
          "ORDER BY rowid DESC LIMIT 2000) ORDER BY log.date_time desc, mSec desc LIMIT 0,2000";
    const auto rowsOf = [db](const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < 8; ++column) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row += std::string(value ? value : "", size_t(sqlite3_column_bytes(statement, column))) + '|';
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    };
    size_t count = 0;
    for (auto _ : state)
        count = rowsOf(floor).size();
    state.counters["rows"] = double(count);
    const std::string plain = std::string(columns)
        + "lower(text) LIKE '%antenna fault - ack%' ORDER BY log.date_time desc, mSec desc LIMIT 0,2000";
    if (rowsOf(floor) != rowsOf(plain))
        state.SkipWithError("the floor's rows are not the plain query's");
    sqlite3_close(db);
}

#define FILTER_BENCH(name, unit) BENCHMARK(name)->Unit(unit)->UseRealTime()->Repetitions(3)
FILTER_BENCH(matchesPattern, benchmark::kNanosecond);
FILTER_BENCH(patternRegexFloor, benchmark::kNanosecond);
FILTER_BENCH(patternMatcherAlone, benchmark::kNanosecond);
FILTER_BENCH(matchesGeneral, benchmark::kNanosecond);
FILTER_BENCH(generalRegexFloor, benchmark::kNanosecond);
FILTER_BENCH(generalMatcherAlone, benchmark::kNanosecond);
FILTER_BENCH(matchesNoFilter, benchmark::kNanosecond);
FILTER_BENCH(returnTrue, benchmark::kNanosecond);
FILTER_BENCH(loadDeviceAndLevel, benchmark::kMillisecond);
FILTER_BENCH(loadExactDevice, benchmark::kMillisecond);
FILTER_BENCH(loadTextIndexed, benchmark::kMillisecond);
FILTER_BENCH(loadTextScanned, benchmark::kMillisecond);
FILTER_BENCH(load10MUnfiltered, benchmark::kMillisecond);
FILTER_BENCH(load10MDeviceAndLevel, benchmark::kMillisecond);
FILTER_BENCH(load10MExactDevice, benchmark::kMillisecond);
FILTER_BENCH(load10MTextIndexed, benchmark::kMillisecond);
FILTER_BENCH(load10MTextFloor, benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchDiscardDebugOutput();

    medianReporter reporter;
    benchRun(argc, argv, reporter);
    const auto ratio = [&](const char* what, const char* slow, const char* fast) {
        if (const double times = reporter.medianRatio(slow, fast))
            std::printf("%s: %.2f times\n", what, times);
    };
    const auto time = [&](const char* what, const char* name) {
        if (const double ms = reporter.median(name))
            std::printf("%s: %.1f ms\n", what, ms);
    };
    ratio("matches, pattern \"%lock lost%\", vs a regular expression compiled once (goal 1.5)", "matchesPattern",
          "patternRegexFloor");
    ratio("matches, pattern \"%lock lost%\", vs its matcher alone", "matchesPattern", "patternMatcherAlone");
    ratio("matches, pattern \"VTR_%\", vs a regular expression compiled once (goal 1.5)", "matchesGeneral",
          "generalRegexFloor");
    ratio("matches, pattern \"VTR_%\", vs its matcher alone", "matchesGeneral", "generalMatcherAlone");
    ratio("matches with no filter vs return true", "matchesNoFilter", "returnTrue");
    time("load of 2000, device VTR_1 with two levels (goal 50 ms)", "loadDeviceAndLevel");
    time("load of 2000, device CLOCK_MCR (goal 50 ms)", "loadExactDevice");
    time("load, text %antenna fault - ack%, with the text index (goal 50 ms)", "loadTextIndexed");
    time("load, text %antenna fault - ack%, without it", "loadTextScanned");
    time("10M rows: unfiltered load of 2000 (goal 50 ms)", "load10MUnfiltered");
    time("10M rows: load of 2000, device VTR_1 with two levels (goal 50 ms)", "load10MDeviceAndLevel");
    time("10M rows: load of 2000, device CLOCK_MCR (goal 50 ms)", "load10MExactDevice");
    time("10M rows: load, text %antenna fault - ack%, with the text index (goal 50 ms)", "load10MTextIndexed");
    ratio("10M rows: that text load vs the newest candidates straight from the index", "load10MTextIndexed",
          "load10MTextFloor");
    return 0;
}
