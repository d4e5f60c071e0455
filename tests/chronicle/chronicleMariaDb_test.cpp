// Loading the log control from the private MariaDB servers of the test run:
// the server dialect, a query that waits for a lock, failover to the reserve
// while a load waits, and giving up.
#include "chronicleFixture.h"
#include "connectionHelpers.h"
#include "logFilter.h"
#include "sqlLogTable.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

namespace {

// One row per minute from 08:00, with the source's name at the front of each text, so a test can
// tell from the list alone which server a row came from.
QList<logRow> rowsNamed(const QString& prefix, int count)
{
    QList<logRow> rows;
    for (int i = 0; i < count; ++i) {
        // The columns cycle with different periods. Row i = 7 gets the number 8, the time 08:07,
        // the values 3 and 0, DEV_1, proc_3 and, with the prefix main, the text "main 7".
        logRow row{i + 1, QDateTime(QDate(2024, 3, 7), QTime(8, 0)).addSecs(60 * i), 1 + i % 5, i % 7,
                   QString("DEV_%1").arg(i % 3), QString("proc_%1").arg(i % 4), "MCR", QString("%1 %2").arg(prefix).arg(i)};
        row.msec = i * 11;
        rows.append(row);
    }
    return rows;
}

class chronicleMariaDbTest : public chronicleTest
{
protected:
    // Both servers get their tables afresh before each test. A failed assertion here is fatal, so
    // the test body does not run against half-filled servers.
    void SetUp() override
    {
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        ASSERT_TRUE(mariaDb::start(mariaDb::reserveDir()));
        // The two servers differ in prefix and in row count, 30 against 20, so the tests can check
        // the source and the completeness of a load together.
        ASSERT_TRUE(fill(mariaDb::mainDir(), rowsNamed("main", 30)));
        ASSERT_TRUE(fill(mariaDb::reserveDir(), rowsNamed("reserve", 20)));
    }
    void TearDown() override
    {
        // The base fixture finishes first; after it only the connections this fixture opened
        // itself, known by their "test-" prefix, are removed.
        chronicleTest::TearDown();
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith("test-"))
                QSqlDatabase::removeDatabase(name);
        // TearDown also runs after a skipped SetUp, hence the second check for servers. Starting
        // both again undoes a stop made by the test, so the next one finds them running.
        if (mariaDb::available()) {
            mariaDb::start(mariaDb::mainDir());
            mariaDb::start(mariaDb::reserveDir());
        }
    }

    // Each server directory has one named connection, which is used again on later calls. Passing
    // false to database() fetches it without opening it, because the target must be set before
    // open(). Opening a connection that is already open closes its old session first, so whatever
    // that session held, such as a table lock, is lost.
    static QSqlDatabase open(const QString& dir)
    {
        const QString name = "test-" + dir;
        QSqlDatabase database = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                             : QSqlDatabase::addDatabase("QMARIADB", name);
        mariaDb::aimAt(database, dir);
        database.open();
        return database;
    }

    // Reports the SQL error as a non-fatal failure and also returns the result, so that the
    // caller's ASSERT_TRUE can end the test.
    static bool fill(const QString& dir, const QList<logRow>& rows)
    {
        QString error;
        const bool ok = createLogTables(open(dir), rows, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // The suffix goes between the key and the equals sign: an empty one gives "dbEnable=true" for
    // the main server, "_reserve" gives "dbEnable_reserve=true". The port travels inside the Host
    // value.
    static QStringList serverCommands(const QString& suffix, const QString& dir)
    {
        return {"dbEnable" + suffix + "=true", "dbDriver" + suffix + "=QMARIADB", "Database" + suffix + "=" + mariaDb::database(),
                "User" + suffix + "=" + mariaDb::user(), "Password" + suffix + "=" + mariaDb::password(),
                "Host" + suffix + QString("=127.0.0.1:%1").arg(mariaDb::port(dir))};
    }

    chronicle* reading(bool withReserve, const QStringList& more = {})
    {
        chronicle* c = make();
        for (const QString& command : serverCommands("", mariaDb::mainDir()))
            send(c, command);
        if (withReserve) {
            for (const QString& command : serverCommands("_reserve", mariaDb::reserveDir()))
                send(c, command);
        }
        // Sent last, so a test can replace a setting made above, as the one with the wrong
        // password does.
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

    // Looks in both places where connection details could surface: the captured debug lines and
    // the texts shown in the list.
    static void expectNoPassword(const velk_debugCapture& debug, const chronicle* c)
    {
        for (const QString& line : debug.lines() + texts(c))
            EXPECT_FALSE(line.contains(mariaDb::password())) << line.toStdString();
    }
};

TEST_F(chronicleMariaDbTest, LoadsFromTheMainServerInItsDialect)
{
    velk_debugCapture debug;
    // The filter drops DEV_0, every third row, which leaves 20 of 30. MaxShow then keeps the
    // newest 12 of these, "main 13" to "main 29".
    chronicle* c = reading(false, {"dbEnable_reserve=false", "MaxShow=12", "Filter.Devices.set=DEV_1;DEV_2"});
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 60000));
    const QStringList loadedTexts = texts(c);
    EXPECT_EQ(loadedTexts.size(), 12);
    for (const QString& text : loadedTexts)
        EXPECT_TRUE(text.startsWith("main ")) << text.toStdString();
    // The query sorts newest first, but the list shows the newest row last: index 11 is row 29,
    // from 08:29 with 319 ms.
    EXPECT_EQ(loadedTexts.last(), "main 29");
    EXPECT_EQ(entry(c, 11)->msec(), 29 * 11);
    EXPECT_EQ(entry(c, 11)->dateTime(), QDateTime(QDate(2024, 3, 7), QTime(8, 29)));
    // The expected WHERE clause comes from a second filter given the same command, so this check
    // is about the statement built around it and the "LIMIT 0,12" form.
    logFilter filter;
    filter.applyCommand("Filter.Devices.set=DEV_1;DEV_2");
    EXPECT_TRUE(debug.contains(
        "chronicle_getData::run() running query SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,"
        "log.process_id,log.text,log.usergroup FROM historical_log log " + filter.whereClause("log", true, "QMARIADB")
        + " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 0,12;"));
    expectNoPassword(debug, c);
}

TEST_F(chronicleMariaDbTest, AQueryThatWaitsForALockShowsThatItWaits)
{
    QSqlDatabase locker = open(mariaDb::mainDir());
    // A WRITE lock makes reads from other connections wait until this session unlocks or ends. The
    // control can therefore connect, but its query gets no answer.
    ASSERT_TRUE(QSqlQuery(locker).exec("LOCK TABLES historical_log WRITE"));
    chronicle* c = reading(false, {"dbEnable_reserve=false"});
    ASSERT_TRUE(QTest::qWaitFor(
        [c] { return texts(c).size() == 2 && texts(c).first().startsWith("Connected to database, getting data - please wait - "); },
        60000))
        << texts(c).join(" | ").toStdString();
    EXPECT_EQ(texts(c).last(), "Connected to database, getting data - please wait");
    // The query thread must still be running here, which shows that the messages belong to a load
    // in progress and not to one that ended without rows.
    EXPECT_TRUE(chronicleProbe::queryThread(*c)->isRunning());
    ASSERT_TRUE(QSqlQuery(locker).exec("UNLOCK TABLES"));
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 60000));
    EXPECT_EQ(c->topLevelItemCount(), 30);
}

TEST_F(chronicleMariaDbTest, FailsOverToTheReserveWhileTheLoadWaits)
{
    // Stopped before the control exists, so its very first attempt to open the main server fails.
    // The reserve rows were already written in SetUp.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    velk_debugCapture debug;
    chronicle* c = reading(true);
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 60000)) << texts(c).join(" | ").toStdString();
    const QStringList all = texts(c);
    const QStringList reserve = startingWith(all, "reserve ");
    EXPECT_EQ(reserve.size(), 20);
    EXPECT_TRUE(startingWith(all, "main ").isEmpty());
    EXPECT_TRUE(debug.contains("dbConnection::run() - Switch to reserve database"));
    // The failed open of the main server is shown, and stays after the load.
    int messages = 0;
    // Log rows carry devices DEV_0 to DEV_2, so an entry with the device "Database" can only be a
    // message of the control itself. The number of failed attempts is left open; one is enough.
    for (int row = 0; row < c->topLevelItemCount(); ++row)
        messages += entry(c, row)->device() == "Database" && entry(c, row)->level() == 4 ? 1 : 0;
    EXPECT_GE(messages, 1);
    EXPECT_TRUE(chronicleProbe::connection(*c).usingReserve());
    expectNoPassword(debug, c);
}

// The main server goes away after a load: the next reload finds the
// connection gone and loads from the reserve.
TEST_F(chronicleMariaDbTest, AReloadAfterTheMainServerStoppedFailsOver)
{
    velk_debugCapture debug;
    chronicle* c = reading(true);
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 60000)) << texts(c).join(" | ").toStdString();
    ASSERT_EQ(startingWith(texts(c), "main ").size(), 30);
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));

    send(c, "MaxShow=400"); // any reload: its query finds the connection gone
    // The first load already satisfied loaded(), so the wait also asks for the 20 reserve rows;
    // otherwise it could end before the reload has begun.
    ASSERT_TRUE(QTest::qWaitFor([c] { return startingWith(texts(c), "reserve ").size() == 20 && loaded(c); }, 60000))
        << texts(c).join(" | ").toStdString();
    EXPECT_TRUE(startingWith(texts(c), "main ").isEmpty());
    EXPECT_TRUE(chronicleProbe::connection(*c).usingReserve());
    EXPECT_TRUE(debug.contains("dbConnection::run() - Switch to reserve database"));
    expectNoPassword(debug, c);
}

TEST_F(chronicleMariaDbTest, GivesUpWithTheConnectionsError)
{
    // The wrong password contains the right one, so expectNoPassword at the end catches either of
    // them.
    chronicle* c = reading(false, {"dbEnable_reserve=false", "Password=Wrong-" + mariaDb::password()});
    velk_debugCapture debug;
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("Giving up trying to connect"); }, 60000));
    // The debug line can appear before the list has received its last messages; events already
    // posted are delivered here before the texts are read.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(texts(c).contains("SQL Connection error"));
    EXPECT_FALSE(startingWith(texts(c), "Attempting to connect to Database '" + mariaDb::database() + "' on '127.0.0.1:").isEmpty());
    int messages = 0;
    for (const QString& text : texts(c))
        messages += text.contains("Access denied") ? 1 : 0;
    EXPECT_EQ(messages, 3);
    expectNoPassword(debug, c);
}

} // namespace

namespace {

// Sends SIGCONT to a server it was given when it goes.
struct resumeAtEnd
{
    QString dir;
    ~resumeAtEnd() { mariaDb::resume(dir); }
};

// The main server stops answering (SIGSTOP) during a load: the panel's
// thread never waits for it, a reload meanwhile queues behind the stalled
// query, the list says it waits for the database, and the log fails over
// to the reserve. How long the failover took is printed.
TEST_F(chronicleMariaDbTest, AStalledMainServerNeverStallsThePanel)
{
    chronicle* c = reading(true);
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 60000)) << texts(c).join(" | ").toStdString();
    ASSERT_EQ(startingWith(texts(c), "main ").size(), 30);

    ASSERT_TRUE(mariaDb::pause(mariaDb::mainDir()));
    // Placed right after the pause so that the server is resumed on every way out, including an
    // ASSERT that returns early, and before TearDown starts the servers again.
    resumeAtEnd resume{mariaDb::mainDir()};
    // Begun after the first load, so the longest gap covers only the stall and the failover.
    guiTimerWatch watch;
    QElapsedTimer stall;
    stall.start();
    send(c, "scrollMode=Always"); // a reload that keeps the list until its rows come
    // Gives the first reload time to send its query into the paused server, so that the second one
    // finds it still waiting.
    QTest::qWait(300);
    send(c, "scrollMode=Always"); // and one while the first waits
    // Ends before the port, since startingWith() compares only the beginning of a text.
    const QString waiting = "Waiting for the database '" + mariaDb::database() + "' on '127.0.0.1:";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !startingWith(texts(c), waiting).isEmpty(); }, 20000))
        << texts(c).join(" | ").toStdString();
    EXPECT_EQ(startingWith(texts(c), "main ").size(), 30) << "the list stays while it waits";
    ASSERT_TRUE(QTest::qWaitFor([c] { return startingWith(texts(c), "reserve ").size() == 20 && loaded(c); }, 120000))
        << texts(c).join(" | ").toStdString();
    std::printf("failover to the reserve %lld ms after the main server stopped\n", (long long)stall.elapsed());
    EXPECT_LT(watch.longestGapMs(), 250);
    EXPECT_TRUE(chronicleProbe::connection(*c).usingReserve());
}

} // namespace
