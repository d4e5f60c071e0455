// Loading the log control from the private PostgreSQL servers of the test
// run: the server's dialect, the same rows as from SQLite for every order,
// and failover to the reserve when the main server has stopped or died.
#include "chronicleFixture.h"
#include "connectionHelpers.h"
#include "logFilter.h"
#include "sqlLogTable.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Upper limit in milliseconds for one wait; qWaitFor returns as soon as its condition holds, so a
// quick load does not spend it.
constexpr int deadline = 60000;

// Row 29, the newest of 30, gets 08:29, DEV_2, proc_1, the text "main 29" and 29 * 11 = 319 ms;
// the dialect test checks these values.
QList<logRow> rowsNamed(const QString& prefix, int count)
{
    QList<logRow> rows;
    for (int i = 0; i < count; ++i) {
        logRow row{i + 1, QDateTime(QDate(2024, 3, 7), QTime(8, 0)).addSecs(60 * i), 1 + i % 5, i % 7,
                   QString("DEV_%1").arg(i % 3), QString("proc_%1").arg(i % 4), "MCR", QString("%1 %2").arg(prefix).arg(i)};
        row.msec = i * 11;
        rows.append(row);
    }
    return rows;
}

// More rows than a load shows, most of them sharing their device, their text
// and, ten at a time, their moment; devices and texts that differ only in
// letter case or accents, which collations order apart or together.
QList<logRow> crowdedRows()
{
    const QStringList devices = {"RTR_MAIN", "rtr_main", "Rtr_Main", "Студия", "СТУДИЯ", "Café", "cafe", "GPI_1 "};
    const QStringList texts = {"Link down", "link down", "LINK DOWN", "Störung", "störung", "Storung", "ok"};
    QList<logRow> rows;
    for (int i = 0; i < 2600; ++i) {
        // Devices change every 7 rows and texts every 3, so the pairs keep shifting against each
        // other. Row 25 falls in second 2 with 200 ms, device "Студия" and text "link down"; its
        // process "p0025" is unique and tells it from the other nine rows of that moment.
        logRow row{i + 1, QDateTime(QDate(2024, 3, 7), QTime(8, 0)).addSecs(i / 10), 1 + i % 5, i % 7,
                   devices[(i / 7) % devices.size()], QString("p%1").arg(i, 4, 10, QChar('0')), "ops",
                   texts[(i / 3) % texts.size()]};
        row.msec = (i / 10) % 3 * 100;
        rows.append(row);
    }
    return rows;
}

class chroniclePostgresTest : public chronicleTest
{
protected:
    // Only starts the servers. The tests fill the tables themselves, because they need different
    // rows, databases and date types.
    void SetUp() override
    {
        if (!postgres::available())
            GTEST_SKIP() << "no PostgreSQL servers for this run";
        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        ASSERT_TRUE(postgres::start(postgres::reserveDir()));
    }
    void TearDown() override
    {
        chronicleTest::TearDown();
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith("test-"))
                QSqlDatabase::removeDatabase(name);
        // Needed because TearDown follows a skipped SetUp too. A server that a test stopped or
        // killed is brought back here for the next one.
        if (postgres::available()) {
            postgres::start(postgres::mainDir());
            postgres::start(postgres::reserveDir());
        }
    }

    static QSqlDatabase open(const QString& dir, const QString& name = postgres::database())
    {
        // The database name is part of the connection name because one server holds two databases
        // used here; with the directory alone, both would share a single connection.
        const QString connection = "test-" + dir + name;
        QSqlDatabase database = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                                                   : QSqlDatabase::addDatabase("QPSQL", connection);
        postgres::aimAt(database, dir, name);
        database.open();
        return database;
    }

    // Takes an open connection instead of a directory, so the same code also writes the SQLite
    // file. All rows go in as one transaction and become visible to other connections together at
    // the commit.
    static bool fill(QSqlDatabase database, const QList<logRow>& rows, bool timestamps = false)
    {
        QString error;
        database.transaction();
        const bool ok = createLogTables(database, rows, &error, QString(), timestamps);
        database.commit();
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    static QStringList serverCommands(const QString& suffix, const QString& dir,
                                      const QString& name = postgres::database())
    {
        return {"dbEnable" + suffix + "=true", "dbDriver" + suffix + "=QPSQL", "Database" + suffix + "=" + name,
                "User" + suffix + "=" + postgres::user(), "Password" + suffix + "=" + postgres::password(),
                "Host" + suffix + QString("=127.0.0.1:%1").arg(postgres::port(dir))};
    }

    // The name chooses the database on the main server only; the reserve commands keep the default
    // one.
    chronicle* reading(bool withReserve, const QStringList& more = {}, const QString& name = postgres::database())
    {
        chronicle* c = make();
        for (const QString& command : serverCommands("", postgres::mainDir(), name))
            send(c, command);
        if (withReserve) {
            for (const QString& command : serverCommands("_reserve", postgres::reserveDir()))
                send(c, command);
        }
        for (const QString& command : more)
            send(c, command);
        return c;
    }

    static QStringList startingWith(const QStringList& all, const QString& prefix)
    {
        QStringList found;
        for (const QString& text : all)
            if (text.startsWith(prefix))
                found.append(text);
        return found;
    }

    // Puts the entries into plain string order, which does not depend on the server's collation
    // and which binary_search requires.
    static QStringList sortedEntries(const chronicle* c)
    {
        QStringList all = entries(c);
        std::sort(all.begin(), all.end());
        return all;
    }

    static void expectNoPassword(const velk_debugCapture& debug, const chronicle* c)
    {
        for (const QString& line : debug.lines() + texts(c))
            EXPECT_FALSE(line.contains(postgres::password())) << line.toStdString();
    }
};

TEST_F(chroniclePostgresTest, LoadsFromTheMainServerInItsDialect)
{
    // Dates as text and as timestamps, the server in another time zone.
    for (const bool timestamps : {false, true}) {
        SCOPED_TRACE(timestamps ? "timestamps" : "text dates");
        QSqlDatabase database = open(postgres::mainDir());
        ASSERT_TRUE(fill(database, rowsNamed("main", 30), timestamps));
        // A setting made with ALTER DATABASE applies to sessions that start afterwards. The
        // control connects later and so gets the Auckland zone, while this connection keeps its
        // own.
        ASSERT_TRUE(QSqlQuery(database).exec("ALTER DATABASE " + postgres::database() + " SET timezone = 'Pacific/Auckland'"));
        velk_debugCapture debug;
        // The lower-case "dev_1" matters: if it did not match DEV_1, only the 10 rows of DEV_2
        // would be left and the expected 12 could not be reached.
        chronicle* c = reading(false, {"dbEnable_reserve=false", "MaxShow=12", "Filter.Devices.set=dev_1;DEV_2"});
        ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, deadline)) << texts(c).join(" | ").toStdString();
        const QStringList loadedTexts = texts(c);
        EXPECT_EQ(loadedTexts.size(), 12);
        for (const QString& text : loadedTexts)
            EXPECT_TRUE(text.startsWith("main ")) << text.toStdString();
        EXPECT_EQ(loadedTexts.last(), "main 29");
        EXPECT_EQ(entry(c, 11)->msec(), 29 * 11);
        // The time must come back as the 08:29 that was written, for text dates and for timestamps
        // alike, without a shift by the server's zone.
        EXPECT_EQ(entry(c, 11)->dateTime(), QDateTime(QDate(2024, 3, 7), QTime(8, 29)));
        logFilter filter;
        filter.applyCommand("Filter.Devices.set=dev_1;DEV_2");
        // PostgreSQL does not accept the "LIMIT 0,12" form, so the statement must end in a plain
        // "LIMIT 12".
        EXPECT_TRUE(debug.contains(
            "chronicle_getData::run() running query SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,"
            "log.process_id,log.text,log.usergroup FROM historical_log log " + filter.whereClause("log", true, "QPSQL")
            + " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 12;"));
        expectNoPassword(debug, c);
        // The zone is stored with the database and would outlast this test, so it is reset for the
        // sessions of later ones.
        ASSERT_TRUE(QSqlQuery(database).exec("ALTER DATABASE " + postgres::database() + " RESET timezone"));
        controls.clear();
    }
}

// The newest 2000 of rows that share devices, texts and moments: the same
// entries from SQLite and from PostgreSQL, whatever the database's collation.
TEST_F(chroniclePostgresTest, EveryOrderLoadsTheRowsThatSqliteLoads)
{
    // There are 2600 rows for a MaxShow of 2000, so 600 must be left out. Many rows tie on device,
    // text or moment, and a different way of breaking ties would show up as different entries.
    const QList<logRow> rows = crowdedRows();
    QTemporaryDir dir;
    const QString file = dir.filePath("log.sqlite");
    {
        // The inner block ends the life of this handle before removeDatabase is called; Qt warns
        // about a connection still in use if a handle exists at that point.
        QSqlDatabase sqlite = QSqlDatabase::addDatabase("QSQLITE", "test-sqlite-writer");
        sqlite.setDatabaseName(file);
        ASSERT_TRUE(sqlite.open());
        ASSERT_TRUE(fill(sqlite, rows));
        sqlite.close();
    }
    QSqlDatabase::removeDatabase("test-sqlite-writer");
    // The last argument is true only for the ICU database, so it stores timestamps and the default
    // one text dates; both forms are compared with SQLite.
    for (const QString& name : {postgres::database(), postgres::icuDatabase()})
        ASSERT_TRUE(fill(open(postgres::mainDir(), name), rows, name == postgres::icuDatabase()));

    for (const char* orderBy : {"Device", "Text", "Date & Time"}) {
        SCOPED_TRACE(orderBy);
        const QStringList settings = {"dbEnable_reserve=false", "MaxShow=2000", QString("OrderBy=") + orderBy};
        chronicle* fromSqlite = make();
        for (const QString& command : QStringList{"dbEnable=true", "dbDriver=QSQLITE", "Database=" + file} + settings)
            send(fromSqlite, command);
        ASSERT_TRUE(QTest::qWaitFor([fromSqlite] { return loaded(fromSqlite); }, deadline));
        // The SQLite load is the reference for this order. It is sorted because only the choice of
        // rows is compared, not their place in the list.
        const QStringList expected = sortedEntries(fromSqlite);
        ASSERT_EQ(expected.size(), 2000);
        for (const QString& name : {postgres::database(), postgres::icuDatabase()}) {
            SCOPED_TRACE(name.toStdString());
            chronicle* fromServer = reading(false, settings, name);
            ASSERT_TRUE(QTest::qWaitFor([fromServer] { return loaded(fromServer); }, deadline))
                << texts(fromServer).join(" | ").toStdString();
            const QStringList shown = sortedEntries(fromServer);
            EXPECT_EQ(shown.size(), 2000);
            int differing = 0;
            // Counts the lines that SQLite did not load, so a failure reports one number instead
            // of up to 2000 messages.
            for (const QString& line : shown)
                differing += std::binary_search(expected.begin(), expected.end(), line) ? 0 : 1;
            EXPECT_EQ(differing, 0);
        }
        controls.clear();
    }
}

TEST_F(chroniclePostgresTest, FailsOverFromAStoppedMainWhileTheGuiGoesOn)
{
    ASSERT_TRUE(fill(open(postgres::reserveDir()), rowsNamed("reserve", 20)));
    ASSERT_TRUE(postgres::stop(postgres::mainDir()));
    velk_debugCapture debug;
    // Starts before the control is made, so the gap limit also covers the failed connection to the
    // main server and the switch to the reserve.
    guiTimerWatch watch;
    chronicle* c = reading(true);
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, deadline)) << texts(c).join(" | ").toStdString();
    EXPECT_LT(watch.longestGapMs(), 1500);
    EXPECT_EQ(startingWith(texts(c), "reserve ").size(), 20);
    EXPECT_TRUE(debug.contains("dbConnection::run() - Switch to reserve database"));
    EXPECT_TRUE(chronicleProbe::connection(*c).usingReserve());
    expectNoPassword(debug, c);
}

// The main server goes away after a load, shut down or killed: the next
// reload finds the connection gone and loads from the reserve.
TEST_F(chroniclePostgresTest, AReloadAfterTheMainServerWentFailsOver)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "shut down");
        // The first round leaves the main server shut down, so the second has to start it before
        // filling it; open() then replaces the session that was lost with it.
        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        ASSERT_TRUE(fill(open(postgres::mainDir()), rowsNamed("main", 30)));
        ASSERT_TRUE(fill(open(postgres::reserveDir()), rowsNamed("reserve", 20)));
        velk_debugCapture debug;
        chronicle* c = reading(true);
        ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, deadline)) << texts(c).join(" | ").toStdString();
        ASSERT_EQ(startingWith(texts(c), "main ").size(), 30);
        // A shutdown lets the server end its sessions in order, a kill does not; the control has
        // to notice the loss in both cases.
        ASSERT_TRUE(killed ? postgres::kill(postgres::mainDir()) : postgres::stop(postgres::mainDir()));

        send(c, "MaxShow=400"); // any reload: its query finds the connection gone
        // Asking for the reserve rows as well keeps the wait from ending on the main server's
        // load, which is still in the list at first.
        ASSERT_TRUE(QTest::qWaitFor([c] { return startingWith(texts(c), "reserve ").size() == 20 && loaded(c); },
                                    deadline))
            << texts(c).join(" | ").toStdString();
        EXPECT_TRUE(startingWith(texts(c), "main ").isEmpty());
        EXPECT_TRUE(chronicleProbe::connection(*c).usingReserve());
        EXPECT_TRUE(debug.contains("dbConnection::run() - Switch to reserve database"));
        // Qt prints this phrase when a connection is removed while handles or queries still use
        // it, so the switch must have let go of the old connection first.
        EXPECT_TRUE(debug.lines().filter("still in use").isEmpty());
        expectNoPassword(debug, c);
        // Empties the fixture's controls so that the killed round begins without the one from the
        // shutdown round.
        controls.clear();
    }
}

} // namespace
