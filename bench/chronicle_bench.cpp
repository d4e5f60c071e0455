// The log control's costs, each held against what it wraps, in one run:
// - a load of 2000 rows from a 1,000,000-row SQLite log by the query thread,
//   against the same SQL stepped through the SQLite library itself (and the
//   thread's reading alone and its hand-over alone, to tell them apart);
// - the same for a load filtered by device and level;
// - the GUI thread's cost of one live report on a full list of 2000 entries,
//   against putting one plain item into a plain list of 2000;
// - the same for reports handed over in batches, against plain items put
//   into a plain list of uniform rows in batches of the same size;
// - a storm of 10,000 reports through the queue worker until the last shows,
//   against the same 10,000 rows put into a plain list of uniform rows in
//   batches; and against the worker's old pacing of one report per 10 ms.
// The 1,000,000-row log is made once in the build folder.

#include "LogDrawEvent.h"
#include "benchLogConnection.h"
#include "benchMain.h"
#include "chronicle.h"
#include "chronicle_p.h"
#include "chronicle_getData.h"
#include "dbConnection.h"
#include "logFilter.h"
#include "logLbi.h"
#include "logLiveFeed.h"
#include "logLoading.h"
#include "logQueryText.h"
#include "logQueueWorker.h"
#include "millionRowLog.h"
#include "ratioReporter.h"
#include "sqliteRows.h"
#include <QSqlDriver>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// Reaches what a benchmark needs of the control beyond its commands.
class chronicleProbe
{
public:
    static int instanceId(const chronicle& c) { return c.d->live->instanceId(); }
    static void stopReload(chronicle& c) { c.d->load->reloadTimer->stop(); }
};

namespace {

// The 1,000,000-row log, made once.
QString millionRowLog()
{
    static const QString file = millionRowLogFile("chronicle_bench");
    return file;
}

QString queryText(const QStringList& filterCommands)
{
    logFilter filter;
    for (const QString& command : filterCommands)
        filter.applyCommand(command);
    logQuerySettings settings;
    settings.driverName = QStringLiteral("QSQLITE");
    settings.maxShow = 2000;
    return logQueryText(settings, filter.whereClause(QStringLiteral("log"), true));
}

const QStringList deviceAndLevel = {QStringLiteral("Filter.Devices.set=VTR_1"), QStringLiteral("Filter.Level.Info=false"),
                                    QStringLiteral("Filter.Level.Minor.Warning=false"),
                                    QStringLiteral("Filter.Level.Major.Warning=false")};

class nullSink : public IDatabaseMessage
{
public:
    void databaseMessage(const QString& text) override
    {
        std::fprintf(stderr, "chronicle_bench: %s\n", qPrintable(text));
    }
};

// One row as the SQLite library gives it: texts copied out as bytes.
struct directRow
{
    std::string dateTime, device, process, text, group;
    long long msec, level, state;
};

// Steps `text` and copies up to 2000 rows out; the rows copied.
int readDirect(sqlite3* db, const QByteArray& text, std::vector<directRow>& rows)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    int count = 0;
    while (count < 2000 && sqlite3_step(statement) == SQLITE_ROW) {
        directRow& r = rows[size_t(count++)];
        const auto textAt = [statement](int column) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(value ? value : "", size_t(sqlite3_column_bytes(statement, column)));
        };
        r.dateTime = textAt(0);
        r.msec = sqlite3_column_int64(statement, 1);
        r.level = sqlite3_column_int64(statement, 2);
        r.state = sqlite3_column_int64(statement, 3);
        r.device = textAt(4);
        r.process = textAt(5);
        r.text = textAt(6);
        r.group = textAt(7);
    }
    sqlite3_finalize(statement);
    return count;
}

sqlite3* openLog()
{
    const QByteArray file = QFile::encodeName(millionRowLog());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Both sides hand over the same rows: the query thread's decoded texts and
// numbers against the library's own.
bool sameRows(const chronicle_getData& thread, const QStringList& filterCommands)
{
    sqlite3* db = openLog();
    if (!db)
        return false;
    std::vector<directRow> rows(2000);
    const int count = readDirect(db, queryText(filterCommands).toUtf8(), rows);
    sqlite3_close(db);
    if (count != thread.readCount())
        return false;
    for (int i = 0; i < count; ++i) {
        const directRow& r = rows[size_t(i)];
        const auto text = [&thread, i](int column) { return thread.rowValue(i, column).toString().toStdString(); };
        const auto number = [&thread, i](int column) { return thread.rowValue(i, column).toLongLong(); };
        if (text(0) != r.dateTime || number(1) != r.msec || number(2) != r.level || number(3) != r.state
            || text(4) != r.device || text(5) != r.process || text(6) != r.text || text(7) != r.group)
            return false;
    }
    return true;
}

// The control's query thread on an open connection to the log: a load asked
// for until its 2000 rows are in the buffer as the list reads them (texts
// decoded into the toolkit's strings).
void throughQueryThread(benchmark::State& state, const QStringList& filterCommands)
{
    const QString file = millionRowLog();
    nullSink sink;
    dbConnection connection(false, QString(), &sink);
    if (!benchConnectLog(connection, file, state))
        return;
    const QString text = queryText(filterCommands);
    chronicle_getData thread(text, &connection, 2000, &sink, false);
    thread.wait();
    for (auto _ : state) {
        thread.newQuery(text);
        thread.wait();
    }
    state.counters["rows"] = thread.readCount();
    if (!sameRows(thread, filterCommands))
        state.SkipWithError("the query thread's rows differ from the library's");
}

// The same SQL stepped by the SQLite library, each value copied out as bytes
// (the query thread decodes its texts besides).
void directSqlite(benchmark::State& state, const QStringList& filterCommands)
{
    sqlite3* db = openLog();
    if (!db) {
        state.SkipWithError("cannot open the log");
        return;
    }
    const QByteArray text = queryText(filterCommands).toUtf8();
    std::vector<directRow> rows(2000);
    int count = 0;
    for (auto _ : state)
        count = readDirect(db, text, rows);
    state.counters["rows"] = count;
    sqlite3_close(db);
}

void load2000QueryThread(benchmark::State& state) { throughQueryThread(state, {}); }

// The hand-over alone: the same query asked for no rows, to the thread and back.
void handOverQueryThread(benchmark::State& state)
{
    nullSink sink;
    dbConnection connection(false, QString(), &sink);
    if (!benchConnectLog(connection, millionRowLog(), state))
        return;
    QString text = queryText({});
    text.replace(QStringLiteral("LIMIT 0,2000"), QStringLiteral("LIMIT 0,0"));
    chronicle_getData thread(text, &connection, 2000, &sink, false);
    thread.wait();
    for (auto _ : state) {
        thread.newQuery(text);
        thread.wait();
    }
    state.counters["rows"] = thread.readCount();
}

// The loads run several times and are compared by their medians: on a
// shared machine one run of either side can be a third off.
void repeated(benchmark::internal::Benchmark* b)
{
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

// The query thread's reading alone, on this thread (no thread start).
void load2000Reading(benchmark::State& state)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reading"));
    database.setDatabaseName(millionRowLog());
    database.open();
    sqlite3* handle = sqliteHandle(database.driver()->handle());
    std::vector<QVariant> rows(16000);
    const std::atomic<bool> abort{false};
    const QString text = queryText({});
    for (auto _ : state)
        readSqliteRows(handle, text, 8, 2000, 6, false, abort, rows.data());
}
BENCHMARK(load2000Reading)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
void load2000Sqlite(benchmark::State& state) { directSqlite(state, {}); }

// The same with the connection's mutex held for the whole read, as the query
// thread holds it: the library without its per-call locking.
void load2000SqliteHeld(benchmark::State& state)
{
    sqlite3* db = openLog();
    if (!db) {
        state.SkipWithError("cannot open the log");
        return;
    }
    const QByteArray text = queryText({}).toUtf8();
    std::vector<directRow> rows(2000);
    int count = 0;
    for (auto _ : state) {
        sqlite3_mutex_enter(sqlite3_db_mutex(db));
        count = readDirect(db, text, rows);
        sqlite3_mutex_leave(sqlite3_db_mutex(db));
    }
    state.counters["rows"] = count;
    sqlite3_close(db);
}
void filteredQueryThread(benchmark::State& state) { throughQueryThread(state, deviceAndLevel); }
void filteredSqlite(benchmark::State& state) { directSqlite(state, deviceAndLevel); }

// A log control with a full list of 2000 entries, following.
std::unique_ptr<chronicle> fullControl()
{
    auto c = std::make_unique<chronicle>(nullptr, "log", Qt::WindowFlags());
    for (const char* command : {"dbEnable=false", "dbEnable_reserve=false", "MaxShow=2000"}) {
        QString text = QLatin1String(command);
        c->setCaption(text);
    }
    chronicleProbe::stopReload(*c);
    c->resize(800, 600);
    c->show();
    const QDateTime start(QDate(2024, 3, 7), QTime(0, 0));
    for (int i = 0; i < 2000; ++i)
        new logLbi(c.get(), start.date(), start.time().addSecs(i), 0, 1 + i % 5, i % 7, "RTR_MAIN", "psu", "MCR",
                   QStringLiteral("entry %1").arg(i), nullptr);
    c->sortItems(0, Qt::AscendingOrder);
    QApplication::processEvents();
    return c;
}

std::string report(int i)
{
    const QDateTime when = QDateTime(QDate(2024, 3, 8), QTime(0, 0)).addSecs(i);
    return QStringLiteral("%1,%2,psu,RTR_MAIN,MCR,%3,%4,report %5")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(i % 1000)
        .arg(1 + i % 5)
        .arg(i % 7)
        .arg(i, 5, 10, QLatin1Char('0'))
        .toStdString();
}

void liveReport(benchmark::State& state)
{
    const std::unique_ptr<chronicle> c = fullControl();
    const int id = chronicleProbe::instanceId(*c);
    int i = 0;
    for (auto _ : state) {
        auto queued = std::make_unique<velk_queued_revertive>();
        queued->device = 30;
        queued->value = report(i++);
        LogDrawEvent event(std::move(queued), true, id);
        QCoreApplication::sendEvent(c.get(), &event);
    }
    if (c->topLevelItemCount() != 2000)
        state.SkipWithError("the list did not stay full");
}

// The toolkit's own cost of one line: a plain item out, a plain item in, selected.
void plainItem(benchmark::State& state)
{
    QTreeWidget view;
    view.setHeaderLabels({"Date & Time", "Group", "Device", "Process", "State", "Level", "Text"});
    view.resize(800, 600);
    view.show();
    for (int i = 0; i < 2000; ++i)
        new QTreeWidgetItem(&view, {QString::number(i), "MCR", "RTR_MAIN", "psu", "0", "1", "entry"});
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        delete view.topLevelItem(0);
        auto* item = new QTreeWidgetItem(&view, {QString::number(2000 + i++), "MCR", "RTR_MAIN", "psu", "0", "1", "report"});
        view.setCurrentItem(item);
        view.scrollToItem(item);
    }
}

// Reports handed over as the worker hands over a storm: in batches of its limit.
const int batchSize = logQueueWorker::batchLimit;

void liveReportBatched(benchmark::State& state)
{
    const std::unique_ptr<chronicle> c = fullControl();
    const int id = chronicleProbe::instanceId(*c);
    int i = 0;
    for (auto _ : state) {
        logReportBatch batch;
        for (int n = 0; n < batchSize; ++n) {
            auto queued = std::make_unique<velk_queued_revertive>();
            queued->device = 30;
            queued->value = report(i++);
            batch.reports.push_back(std::move(queued));
        }
        LogDrawEvent event(std::move(batch), true, id);
        QCoreApplication::sendEvent(c.get(), &event);
        QApplication::processEvents(); // the layout and paint the batch asks for
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
    state.counters["per report us"] =
        benchmark::Counter(double(state.iterations() * batchSize), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (c->topLevelItemCount() != 2000)
        state.SkipWithError("the list did not stay full");
}

// A plain list of uniform rows, full at 2000, as the floor of a storm.
struct plainList
{
    QTreeWidget view;
    int next = 0;
    plainList()
    {
        view.setHeaderLabels({"Date & Time", "Group", "Device", "Process", "State", "Level", "Text"});
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.resize(800, 600);
        view.show();
        for (int i = 0; i < 2000; ++i)
            new QTreeWidgetItem(&view, {QString::number(next++), "MCR", "RTR_MAIN", "psu", "0", "1", "entry"});
        QApplication::processEvents();
    }
    // One batch: the oldest rows out, the new ones in, the newest selected.
    void add(int count)
    {
        QTreeWidgetItem* item = nullptr;
        for (int n = 0; n < count; ++n) {
            delete view.topLevelItem(0);
            item = new QTreeWidgetItem(&view, {QString::number(next++), "MCR", "RTR_MAIN", "psu", "0", "1", "report"});
        }
        view.setCurrentItem(item);
        view.scrollToItem(item);
        QApplication::processEvents();
    }
};

void plainItemBatched(benchmark::State& state)
{
    plainList list;
    for (auto _ : state)
        list.add(batchSize);
    state.SetItemsProcessed(state.iterations() * batchSize);
    state.counters["per report us"] =
        benchmark::Counter(double(state.iterations() * batchSize), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 reports from another thread, as the comms client gives them, until
// the last one is in the list; the GUI thread's longest gap between two
// looks of a 5 ms timer meanwhile.
void burst(benchmark::State& state)
{
    const int count = 10000;
    const std::unique_ptr<chronicle> c = fullControl();
    QElapsedTimer clock;
    qint64 lastLook = 0, longestGap = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastLook);
        lastLook = now;
    });
    int round = 0;
    for (auto _ : state) {
        const int first = 100000 + round++ * count;
        clock.start();
        lastLook = 0;
        look.start(5);
        std::thread comms([&c, first] {
            for (int i = 0; i < count; ++i)
                c->cccInfoRevertive(30, 1 + i % 1000, report(first + i).c_str());
        });
        const QString last = QStringLiteral("report %1").arg(first + count - 1, 5, 10, QLatin1Char('0'));
        const bool arrived = QTest::qWaitFor(
            [&c, &last] {
                for (int row = c->topLevelItemCount() - 1; row >= 0 && row >= c->topLevelItemCount() - 3; --row) {
                    if (static_cast<const logLbi*>(c->topLevelItem(row))->logText() == last)
                        return true;
                }
                return false;
            },
            600000);
        look.stop();
        comms.join();
        if (!arrived)
            state.SkipWithError("the burst did not arrive");
    }
    state.counters["longest GUI gap ms"] = double(longestGap);
    state.SetItemsProcessed(state.iterations() * count);
}

// The same 10,000 rows into a plain list of uniform rows, in batches.
void plainStorm(benchmark::State& state)
{
    const int count = 10000;
    plainList list;
    for (auto _ : state) {
        for (int done = 0; done < count; done += batchSize)
            list.add(std::min(batchSize, count - done));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// One report per 10 ms: the pause the worker keeps between two reports.
void pacing(benchmark::State& state)
{
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(10) * 10000);
}

BENCHMARK(load2000QueryThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(load2000Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(load2000SqliteHeld)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(handOverQueryThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(filteredQueryThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(filteredSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(repeated);
BENCHMARK(liveReport)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(plainItem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(liveReportBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainItemBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(burst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(plainStorm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(pacing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchQuietOffscreen();
    QApplication app(argc, argv);

    // Benchmarks compare by their medians where they ran more than once.
    ratioReporter reporter;
    benchRun(argc, argv, reporter);
    reporter.printRatio("maxShow=2000 load by the query thread vs the same SQL through SQLite (goal 1.3)",
                        "load2000QueryThread", "load2000Sqlite");
    reporter.printRatio("the same reading alone, without its thread, vs SQLite", "load2000Reading", "load2000Sqlite");
    reporter.printRatio("the load by the query thread vs SQLite with its connection's mutex held",
                        "load2000QueryThread", "load2000SqliteHeld");
    reporter.printRatio("the hand-over to the thread and back (no rows) vs the whole load", "handOverQueryThread",
                        "load2000QueryThread");
    reporter.printRatio("load filtered by device and level, query thread vs SQLite", "filteredQueryThread",
                        "filteredSqlite");
    reporter.printRatio("filtered load vs unfiltered load, both by the query thread", "filteredQueryThread",
                        "load2000QueryThread");
    reporter.printRatio("one live report on the GUI thread vs one plain item in a plain list", "liveReport",
                        "plainItem");
    reporter.printRatio("a batch of live reports on the GUI thread vs plain items in a list of uniform rows (goal 2)",
                        "liveReportBatched", "plainItemBatched");
    reporter.printRatio("a storm of 10,000 reports through the worker until the last shows vs a plain list in batches "
                        "(goal 1 s)",
                        "burst", "plainStorm");
    reporter.printRatio("the storm vs the old pacing of one report per 10 ms", "burst", "pacing");
    return 0;
}
