// The demo facility's log driver and the log database it writes: the
// history's mix, the indexes the log control's loads use, and the driver
// turning router takes into reports and rows.
#include "demoLogMix.h"
#include "logDatabase.h"
#include "logFilter.h"
#include "velk_facility_reporter.h"
#include "velk_log_driver.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Keeps the info reports in the order they come in and drops the other kinds. The mutex lets
// reportInfo() run on another thread than the test that calls taken().
class recordingReporter : public velk_facility_reporter
{
public:
    void reportRouter(int, int, int) override {}
    void reportInfo(int device, int index, const std::string& text) override
    {
        std::lock_guard<std::mutex> guard(lock);
        infos.push_back({device, index, text});
    }
    void reportGpi(int, int, bool) override {}
    void reportName(int, int, int, const std::string&, bool) override {}

    struct info
    {
        int device;
        int index;
        std::string text;
    };
    // Returns a copy made under the lock, so the caller can walk it while further reports are
    // being added.
    std::vector<info> taken()
    {
        std::lock_guard<std::mutex> guard(lock);
        return infos;
    }

private:
    std::mutex lock;
    std::vector<info> infos;
};

// Returns the steps SQLite would take for the query, one string each, without running it. The file
// is opened over a connection of its own, which is gone again on return, so the name "plan" can be
// used for the next call.
QStringList plan(const QString& file, const QString& query)
{
    QStringList steps;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "plan");
        database.setDatabaseName(file);
        EXPECT_TRUE(database.open());
        QSqlQuery explain(database);
        EXPECT_TRUE(explain.exec("EXPLAIN QUERY PLAN " + query));
        // Column 3 of a query plan row is its readable detail; the columns before it only number
        // the steps.
        while (explain.next())
            steps.append(explain.value(3).toString());
    }
    // The handle and the query went out of scope with the block above. Qt wants no user of a
    // connection left when it is removed.
    QSqlDatabase::removeDatabase("plan");
    return steps;
}

TEST(demoLogMix, ADeterministicMixOfEveryLevelAndState)
{
    const QDateTime end(QDate(2024, 3, 7), QTime(12, 0));
    // Two separate generators with the same seed and arguments, so equal histories show that
    // nothing is carried over from outside.
    const QList<logEntry> first = demoLogMix(5).history(5000, end, 7 * 86400);
    const QList<logEntry> again = demoLogMix(5).history(5000, end, 7 * 86400);
    ASSERT_EQ(first.size(), 5000);
    QSet<int> levels, states;
    QSet<QString> devices, groups;
    for (int i = 0; i < first.size(); ++i) {
        const logEntry& e = first[i];
        EXPECT_EQ(e.revertiveText(), again[i].revertiveText());
        if (i > 0) {
            // The milliseconds are added before comparing, so entries within one second must be in
            // order too. Equal times are allowed.
            EXPECT_LE(first[i - 1].when.addMSecs(first[i - 1].msec), e.when.addMSecs(e.msec)) << "oldest first";
        }
        levels.insert(e.level);
        states.insert(e.state);
        devices.insert(e.device);
        groups.insert(e.group);
        EXPECT_FALSE(e.text.isEmpty());
    }
    EXPECT_EQ(levels, QSet<int>({1, 2, 3, 4, 5}));
    // Whole sets are compared, so a level or state outside the list fails just as a missing one
    // does.
    EXPECT_EQ(states, QSet<int>({-1, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_GE(devices.size(), 10);
    EXPECT_GE(groups.size(), 5);
    // The history may reach back a day further than the 7 asked for: with the end at noon on 7
    // March 2024, the first entry may be no earlier than noon on 28 February.
    EXPECT_LE(first.last().when, end);
    EXPECT_GE(first.first().when, end.addDays(-8));
}

TEST(logDatabase, TheLoadsOfTheLogControlUseItsIndexes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("log.sqlite");
    EXPECT_FALSE(logDatabase::holdsEntries(file));
    {
        // The writer lives in this block alone, so it is gone before the file is read through
        // other connections below.
        logDatabase database("writer");
        EXPECT_FALSE(database.open(file, false)) << "a missing file is only made on request";
        ASSERT_TRUE(database.open(file, true)) << database.lastError().toStdString();
        ASSERT_TRUE(database.write(demoLogMix(1).history(3000, QDateTime::currentDateTime(), 86400)));
        ASSERT_TRUE(database.analyze());
    }
    EXPECT_TRUE(logDatabase::holdsEntries(file));

    // The table's alias has to match the name given to whereClause(), and it is also the name
    // SQLite prints in the plan.
    const QString columns = "SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,log.process_id,log.text,"
                            "log.usergroup FROM historical_log log ";
    const QString order = " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 0,500;";
    logFilter everything;
    // The expected plan is a single step: the time index already delivers the rows in the wanted
    // order. If the order and the index came apart, a second step for a temporary sort would show
    // up in the list and fail the comparison.
    EXPECT_EQ(plan(file, columns + everything.whereClause("log", true, "QSQLITE") + order),
              QStringList({"SCAN log USING INDEX historical_log_time"}));
    logFilter majorAlarms;
    // With the other levels switched off, one level is left to match. The plan can then seek to
    // that level and read its entries in time order, again without a sort step.
    majorAlarms.applyCommand("Filter.Level.All=false");
    for (const char* level : {"Info", "Minor.Warning", "Major.Warning", "Minor.Alarm"})
        majorAlarms.applyCommand(QString("Filter.Level.%1=false").arg(level));
    EXPECT_EQ(plan(file, columns + majorAlarms.whereClause("log", true, "QSQLITE") + order),
              QStringList({"SEARCH log USING INDEX historical_log_level_time (level=?)"}));
    // The test on current_text cannot narrow the walk and is applied row by row. The last sort key
    // is process_id here, where the history uses id.
    EXPECT_EQ(plan(file, "SELECT log.date_time FROM process_data log WHERE log.current_text!='' ORDER BY "
                         "log.date_time desc, mSec desc, log.process_id desc LIMIT 0,500;"),
              QStringList({"SCAN log USING INDEX process_data_time_key"}));
}

TEST(velk_log_driver, TheDemoFacilityNamesItsLogDriver)
{
    const std::vector<velk_log_driver_settings> drivers = velk_log_driver_settings::ofFacility();
    // Stops the test before drivers[0] is read from an empty list.
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0].device, 30);
    EXPECT_EQ(drivers[0].database, "data/demo_log.sqlite");
    EXPECT_EQ(drivers[0].routers, std::vector<int>({10}));
    EXPECT_EQ(drivers[0].everyMs, 3000);
}

TEST(velk_log_driver, ARouterTakeBecomesAReportAndARow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("log.sqlite");
    {
        // The database is made before the driver starts, because a driver that finds none reports
        // its entries without storing them.
        logDatabase made("maker");
        ASSERT_TRUE(made.open(file, true));
    }
    velk_log_driver_settings settings;
    settings.device = 30;
    settings.database = file;
    settings.routers = {10};
    // Declared outside the driver's block, so that it outlives the driver that is given its
    // address.
    recordingReporter reporter;
    {
        velk_log_driver driver(settings);
        EXPECT_EQ(driver.devices(), std::vector<int>({30}));
        EXPECT_EQ(driver.watched(), std::vector<int>({10}));
        driver.start(&reporter);
        driver.changed(velk_shim_change::router(10, 1, 1)); // what it shows now: no take
        driver.changed(velk_shim_change::router(10, 1, 1)); // unchanged: no take
        // Of the six changes sent, two are takes: destination 1 going from source 1 to 3, and
        // destination 8 going from 12 to 5. The first word on a destination only sets what later
        // ones are compared with.
        driver.changed(velk_shim_change::router(10, 1, 3));
        driver.changed(velk_shim_change::info(10, 1, "not a take"));
        driver.changed(velk_shim_change::router(10, 8, 12)); // first word of destination 8
        driver.changed(velk_shim_change::router(10, 8, 5));
        // Logging finishes some time after changed() returns, so the test waits up to 10 seconds
        // for both entries, and stops the driver before looking at the results.
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.logged() == 2; }, 10000));
        driver.stop();
    }
    const auto infos = reporter.taken();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].device, 30);
    EXPECT_EQ(infos[0].index, 1);
    EXPECT_EQ(infos[1].index, 2) << "each entry on the next slot";
    // The report is one comma-separated line. Field 0 depends on the clock, so only its form is
    // checked, and field 1 is left out of the comparison. The text comes last, which is why
    // section() below reads from field 7 to the end.
    const QStringList fields = QString::fromStdString(infos[0].text).split(',');
    ASSERT_EQ(fields.size(), 8) << infos[0].text;
    EXPECT_TRUE(QDateTime::fromString(fields[0], "yyyy-MM-dd hh:mm:ss").isValid());
    EXPECT_EQ(fields.mid(2), QStringList({"rtr10.dest1", "RTR_MAIN", "MCR", "1", "0", "MON 1 now shows CAM 3"}));
    EXPECT_EQ(QString::fromStdString(infos[1].text).section(',', 7), "PROGRAM now shows VT 1");

    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "reader");
    database.setDatabaseName(file);
    ASSERT_TRUE(database.open());
    QSqlQuery rows(database);
    ASSERT_TRUE(rows.exec("SELECT device_name, process_id, level, state, text, usergroup FROM historical_log ORDER BY id"));
    QStringList stored;
    // The rows hold the same values as the reports in another order: the group MCR is the third of
    // the compared report fields but the last column here.
    while (rows.next())
        stored.append(QStringList{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                                  rows.value(3).toString(), rows.value(4).toString(), rows.value(5).toString()}
                          .join('|'));
    EXPECT_EQ(stored, QStringList({"RTR_MAIN|rtr10.dest1|1|0|MON 1 now shows CAM 3|MCR",
                                   "RTR_MAIN|rtr10.dest8|1|0|PROGRAM now shows VT 1|MCR"}));
    ASSERT_TRUE(rows.exec("SELECT COUNT(*) FROM process_data"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2) << "the current state of each process";
    // The query, then the connection, then the handle have to be let go before the connection's
    // name can be removed.
    rows = QSqlQuery();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase("reader");
}

} // namespace

#include "wallClock.h"

namespace {
// The driver's clock reads the local time without Qt's zone code, and reads
// what Qt reads: the same local date and time, to the second (a second
// boundary between the two reads aside).
TEST(velk_wallClock, readsTheLocalTimeQtReads)
{
    velk_wallClockPrepare();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime qt = QDateTime::currentDateTime();
        const velk_wallClockTime ours = velk_wallClockNow();
        // Only the seconds are compared here. A read at 12:00:00.999 followed by one at
        // 12:00:01.000 is tried again, while a wrong hour or date with matching seconds goes on to
        // the full comparison and fails there.
        if (qt.time().second() != ours.when.time().second())
            continue;
        EXPECT_EQ(ours.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                  qt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        EXPECT_GE(ours.msec, 0);
        EXPECT_LT(ours.msec, 1000);
        return;
    }
    ADD_FAILURE() << "the two clocks never read the same second";
}
}
