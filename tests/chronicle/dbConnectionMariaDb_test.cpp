// The connection worker and the filter against real MariaDB servers: two
// private servers on loopback, main and reserve, stopped and started here.
#include "connectionHelpers.h"
#include "dbConnection.h"
#include "logFilter.h"
#include "sqlLogTable.h"
#include "velk_debugCapture.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

namespace {
// The time-outs of these cases: short, so that the cases stay quick, and
// still well above what a working server needs on a loaded machine.
constexpr int shortTimeout = 2;

// Changes both settings in place through their pointers. useServer() leaves the time-outs alone,
// so a case that doesn't come through here, such as the failover one, runs with the time-outs its
// settings already had.
void useShortTimeouts(dbConnection& connection)
{
    for (dbConnectionSettings* settings : {&connection.mainSettings, &connection.reserveSettings}) {
        settings->connectTimeout = shortTimeout;
        settings->readTimeout = shortTimeout;
    }
}

// Returns an empty string and clears lost when the query succeeds. On failure queryFailed()
// decides whether the error means a lost connection, and the error text is returned, so a caller
// can tell a refused statement from a dead server.
QString runQuery(dbConnection& connection, bool* lost)
{
    QSqlQuery query(connection.openDatabase());
    // Reads a system view, so the query needs none of the suite's log tables to exist.
    if (query.exec("SELECT COUNT(*) FROM information_schema.tables")) {
        *lost = false;
        return QString();
    }
    *lost = connection.queryFailed(query.lastError());
    return query.lastError().text();
}

// Both servers are up when a case begins, and each case makes its own dbConnection. What the cases
// share is the servers and the tables left in them, which is why a case that reads log tables
// creates them first.
class mariaDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the case's body from running, but GoogleTest still calls
        // TearDown(), which therefore has to ask available() again.
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        ASSERT_TRUE(mariaDb::start(mariaDb::reserveDir()));
    }
    void TearDown() override
    {
        // Leave both servers running for the next case.
        if (mariaDb::available()) {
            // An ASSERT may have ended the case with a server paused, stopped or killed. resume()
            // undoes a pause and start() undoes a stop or kill, so both are called for both
            // servers and their results are not checked.
            mariaDb::resume(mariaDb::mainDir());
            mariaDb::resume(mariaDb::reserveDir());
            mariaDb::start(mariaDb::mainDir());
            mariaDb::start(mariaDb::reserveDir());
        }
    }

    // Points one settings block at the server that belongs to dir. The two servers share database
    // name, user and password and differ just in the port, so a case has to ask for the port to
    // know where it landed.
    static void useServer(dbConnectionSettings& settings, const QString& dir, const QString& driver = "QMARIADB")
    {
        settings.enabled = true;
        settings.driver = driver;
        settings.databaseName = mariaDb::database();
        settings.userName = mariaDb::user();
        settings.password = mariaDb::password();
        settings.hostName = QString("127.0.0.1:%1").arg(mariaDb::port(dir));
    }

    // Main and reserve on the two servers, with the short time-outs.
    static void useBothServers(dbConnection& connection)
    {
        useServer(connection.mainSettings, mariaDb::mainDir());
        useServer(connection.reserveSettings, mariaDb::reserveDir());
        useShortTimeouts(connection);
    }

    // Lets the server itself say which one it is, independently of what the worker reports through
    // usingReserve(). A failed query gives 0, which equals no listening port, so the comparison in
    // the caller fails instead of passing by chance.
    static int serverPort(dbConnection& connection)
    {
        QSqlQuery query(connection.openDatabase());
        if (!query.exec("SELECT @@port") || !query.next())
            return 0;
        return query.value(0).toInt();
    }

    // Keeps the captured order and repeated lines, because the cases compare whole lists to prove
    // the order of failures and switches as well as their number.
    static QStringList linesStartingWith(const velk_debugCapture& capture, const QString& prefix)
    {
        QStringList found;
        for (const QString& line : capture.lines())
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    // Looks through both outlets for error text, the debug output and the messages handed to the
    // sink. It searches for the right password as a substring, so a longer text containing it is
    // caught too.
    static void expectNoPassword(const velk_debugCapture& capture, const messageRecorder& sink)
    {
        for (const QString& line : capture.lines() + sink.messages())
            EXPECT_FALSE(line.contains(mariaDb::password())) << line.toStdString();
    }
};

TEST_F(mariaDbTest, ConnectsUnderEveryNameOfTheDriver)
{
    for (const char* driver : {"QMARIADB", "QMYSQL", "QMYSQL3"}) {
        // qtDriverName() turns the configured name into the one asked of Qt. A name whose driver
        // this Qt installation lacks is skipped, not failed.
        if (!QSqlDatabase::isDriverAvailable(dbConnection::qtDriverName(driver)))
            continue;
        messageRecorder sink;
        // The connection keeps a pointer to the sink, so the sink is declared first and destroyed
        // last. The first argument is false here, where mainSettings alone is filled, and true in
        // the cases that fail over to the reserve.
        dbConnection connection(false, QString(), &sink);
        useServer(connection.mainSettings, mariaDb::mainDir(), driver);
        velk_debugCapture capture;
        connection.start();
        // start() returns before the attempt has ended. The state of the connection may be judged
        // once waitForIdle() has returned.
        ASSERT_TRUE(waitForIdle(connection));
        ASSERT_TRUE(connection.openDatabase().isOpen()) << driver;
        // driverName() gives back the name as configured, not the one qtDriverName() made of it.
        EXPECT_EQ(connection.driverName(), QString(driver));
        EXPECT_EQ(connection.lastErrorText(), "No SQL error");
        EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::mainDir()));
        // Backslashes in literals are ordinary characters on this session.
        QSqlQuery mode(connection.openDatabase());
        ASSERT_TRUE(mode.exec("SELECT @@SESSION.sql_mode") && mode.next());
        EXPECT_TRUE(mode.value(0).toString().contains("NO_BACKSLASH_ESCAPES"));
        ASSERT_TRUE(mode.exec("SELECT LENGTH('a\\b')") && mode.next());
        EXPECT_EQ(mode.value(0).toInt(), 3);
        EXPECT_TRUE(sink.messages().isEmpty());
        expectNoPassword(capture, sink);
    }
}

// The server is up and answers, yet the refused login runs the same course as an unreachable
// server: three attempts, one message for each, then the cycle gives up.
TEST_F(mariaDbTest, WrongPasswordIsAConnectionErrorAndIsNeverShown)
{
    messageRecorder sink;
    dbConnection connection(false, QString(), &sink);
    useServer(connection.mainSettings, mariaDb::mainDir());
    // The wrong password contains the right one, so a leak of either would be caught by
    // expectNoPassword(). The loop at the end looks for the full wrong text in the debug output.
    connection.mainSettings.password = "Wrong-" + mariaDb::password();
    velk_debugCapture capture;
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    // Has to be an ASSERT, as the next check reads element 0 of the list.
    ASSERT_EQ(sink.messages().size(), 3);
    EXPECT_TRUE(sink.messages()[0].contains("Access denied")) << sink.messages()[0].toStdString();
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Connection failed. database ").size(), 3);
    expectNoPassword(capture, sink);
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(connection.mainSettings.password));
}

// Follows one worker through four cycles: main to reserve, a stay on the reserve, back to main,
// and both down. The worker remembers between cycles which database it is on, so each stage starts
// from the state the last one left and their order can't be changed.
TEST_F(mariaDbTest, FailoverBetweenMainAndReserve)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    dbConnection next(false, QString(), nullptr);
    // "Database" has eight letters, so mid(8) leaves the number: "Database7" gives 7 and the next
    // connection must be "Database8". No other connection may be made between these two, or the
    // numbers would not be neighbours.
    EXPECT_EQ(next.connectionName(),
              QString("Database%1").arg(connection.connectionName().mid(8).toInt() + 1));
    // The text before a first attempt. A successful attempt changes it to "No SQL error", a failed
    // one to "SQL Connection error".
    EXPECT_EQ(connection.lastErrorText(), "Unknown Error");
    useServer(connection.mainSettings, mariaDb::mainDir());
    useServer(connection.reserveSettings, mariaDb::reserveDir());
    // Ends at the opening quote, so it serves both as a prefix for counting failures and, with the
    // message and a closing quote added, as the complete line.
    const QString failed = "dbConnection::run() - Connection failed. database " + connection.connectionName() + ", error '";

    // Main down, reserve up: main fails, the worker switches, the reserve opens.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    velk_debugCapture capture;
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    // The first start fails on main and switches, the second opens the reserve. runCycle() sets
    // starts afresh for each cycle, which is why the next one can expect 1 with no reset in
    // between.
    EXPECT_EQ(starts, 2);
    // The logged error must be the very text the sink received. value(0) yields an empty string if
    // the sink got nothing, so that case shows up as a failed comparison instead of an index out
    // of range.
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - "),
              QStringList({failed + sink.messages().value(0) + "'", "dbConnection::run() - Switch to reserve database"}));
    // One such line for each of the two starts; this constructor makes a list of two equal
    // strings.
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() database_reserve=<"),
              QStringList(2, "dbConnection::run() database_reserve=<" + mariaDb::database() + ">"));
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));
    EXPECT_EQ(connection.currentHostName(), connection.reserveSettings.hostName);

    // A successful attempt stays on the reserve.
    ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
    capture.clear();
    // Main is running again by now, but the worker changes database after a failure and not
    // because the other one has come back.
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));

    // Reserve down, main back: the reserve fails, the worker switches back,
    // the main database opens.
    ASSERT_TRUE(mariaDb::stop(mariaDb::reserveDir()));
    capture.clear();
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 2);
    const QStringList switched = linesStartingWith(capture, "dbConnection::run() - ");
    ASSERT_EQ(switched.size(), 2);
    EXPECT_TRUE(switched[0].startsWith(failed));
    EXPECT_EQ(switched[1], "dbConnection::run() - Switch to main database");
    EXPECT_FALSE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::mainDir()));

    // Both down: three attempts (main, reserve, main), then the owner gives up.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    capture.clear();
    // The sink still holds the messages of the earlier stages, so the three new ones are counted
    // from here.
    const int before = int(sink.messages().size());
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(linesStartingWith(capture, failed).size(), 3);
    // Each failure switches, the last one included: main fails, reserve fails, main fails. The
    // worker therefore gives up while pointing at the reserve.
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Switch"),
              QStringList({"dbConnection::run() - Switch to reserve database",
                           "dbConnection::run() - Switch to main database",
                           "dbConnection::run() - Switch to reserve database"}));
    EXPECT_EQ(sink.messages().size(), before + 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    expectNoPassword(capture, sink);
}

// The in-memory filter is the reference: matchingIds() works out the expected ids from the same
// rows that were written to the tables, and the SQL condition must select exactly those.
TEST_F(mariaDbTest, FilterConditionAgreesAndNoEntryChangesTheStatement)
{
    dbConnection connection(false, QString(), nullptr);
    useServer(connection.mainSettings, mariaDb::mainDir());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    // This handle is declared after the connection and so is released before it. A handle that
    // outlived the connection would count as still in use when Qt removes it.
    QSqlDatabase database = connection.openDatabase();
    ASSERT_TRUE(database.isOpen());

    // Single-byte and multi-byte columns with their default collations:
    // MariaDB's LIKE treats a backslash differently on the two, and each
    // folds case, accents and trailing spaces in its own way.
    for (const char* charset : {"latin1", "utf8mb4"}) {
        // The converted rows go into the tables and into matchingIds() alike, so the two sides are
        // compared over the same text even where latin1 can't hold the original.
        const QList<logRow> rows = QLatin1String(charset) == QLatin1String("latin1") ? latin1Rows(sampleLogRows())
                                                                                     : sampleLogRows();
        QString error;
        ASSERT_TRUE(createLogTables(database, rows, &error, charset)) << error.toStdString();
        for (const QStringList& commands : filterTable()) {
            // A new filter for each table entry, since its commands build on one another and must
            // not inherit the state of the entry before.
            logFilter filter;
            for (const QString& command : commands)
                filter.applyCommand(command);
            const QSet<int> expected = matchingIds(filter, rows);
            for (const bool historical : {true, false}) {
                QSet<int> selected;
                ASSERT_TRUE(selectedIds(database, filter, historical, &selected, &error))
                    << charset << " " << commands.join(" | ").toStdString() << ": " << error.toStdString();
                EXPECT_EQ(selected, expected) << charset << " " << commands.join(" | ").toStdString();
            }
        }
        QSqlQuery count(database);
        // Counted after all the filter entries have run: text that broke out of its literal and
        // deleted or added rows would change the number.
        ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM historical_log") && count.next());
        EXPECT_EQ(count.value(0).toInt(), rows.size());

        // Every order picks the rows that SQLite's code point order picks,
        // though the column's collation ignores case or trailing spaces.
        const QList<logRow> tied = rows + tiedLogRows(1000);
        // Creates the tables again on the same connection with the tied rows added. The filter
        // checks above had to come first, because their expected ids belong to the smaller set.
        ASSERT_TRUE(createLogTables(database, tied, &error, charset)) << error.toStdString();
        const QStringList disagreements = loadDisagreements(database, tied);
        EXPECT_TRUE(disagreements.isEmpty()) << charset << "\n" << disagreements.join("\n").toStdString();
    }
}

TEST_F(mariaDbTest, ADeadConnectionIsFoundOutAndOpensAgain)
{
    // Shut down and back: the connection opens again on the main server.
    // Killed and gone: the next cycle fails over to the reserve.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "shut down");
        // The loop runs inside one case, so SetUp() does not come between the rounds and main has
        // to be brought up here.
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        useBothServers(connection);
        int starts = 0;
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        // Starts as true so that the check below proves runQuery() cleared it.
        bool lost = true;
        ASSERT_EQ(runQuery(connection, &lost), QString());
        ASSERT_FALSE(lost);
        int told = 0;
        // Connected after the first cycle, so it counts replacements of the connection that is
        // about to die. One is expected even in the killed round, where two attempts follow.
        QObject::connect(&connection, &dbConnection::connectionAboutToBeReplaced, [&told] { ++told; });

        ASSERT_TRUE(killed ? mariaDb::kill(mariaDb::mainDir()) : mariaDb::stop(mariaDb::mainDir()));
        velk_debugCapture capture;
        // The worker isn't told that the server has gone; the first query to fail reveals it. From
        // then on openDatabase() hands out an invalid handle until a new attempt succeeds.
        const QString error = runQuery(connection, &lost);
        EXPECT_TRUE(lost) << error.toStdString();
        EXPECT_FALSE(connection.openDatabase().isValid());
        EXPECT_EQ(linesStartingWith(capture, "dbConnection::queryFailed() - Connection lost. database "
                                                 + connection.connectionName() + ", error '"),
                  QStringList({"dbConnection::queryFailed() - Connection lost. database " + connection.connectionName()
                               + ", error '" + error + "'"}));

        if (!killed) {
            ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        }
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        EXPECT_EQ(told, 1);
        // After a kill main is still down, so its attempt fails and the second start opens the
        // reserve. After a shutdown and restart the first start succeeds on main.
        EXPECT_EQ(starts, killed ? 2 : 1);
        EXPECT_EQ(connection.usingReserve(), killed);
        EXPECT_EQ(serverPort(connection), mariaDb::port(killed ? mariaDb::reserveDir() : mariaDb::mainDir()));
        EXPECT_EQ(runQuery(connection, &lost), QString());
        // "still in use" is part of Qt's warning when a connection is removed while a query or
        // handle still refers to it.
        EXPECT_TRUE(capture.lines().filter("still in use").isEmpty());
    }
}

TEST_F(mariaDbTest, AStoppedMainServerNeitherBlocksNorCrashesTheOwner)
{
    // The main server stops (SIGSTOP) while the log query thread runs a query
    // on it under the access lock, and the owner starts a new attempt and
    // keeps asking for the connection, as the log control's reload does.
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useBothServers(connection);
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    ASSERT_EQ(serverPort(connection), mariaDb::port(mariaDb::mainDir()));

    connectionOwner owner(connection);
    ASSERT_TRUE(owner.ranQuery());

    // A process under SIGSTOP keeps its sockets, and the system goes on accepting connections for
    // it. Nothing is refused or closed, so just a time-out can end a wait on this server.
    ASSERT_TRUE(mariaDb::pause(mariaDb::mainDir()));
    std::atomic<bool> borrowing{false}, borrowed{false};
    bool lost = false;
    QString error;
    // Takes the lock before asking for the handle and keeps it until queryFailed() has returned.
    // lost and error are plain variables, so the main thread may read them only after join().
    std::thread borrower([&] {
        connection.lockDatabase();
        borrowing.store(true);
        error = runQuery(connection, &lost);
        borrowed.store(true);
        connection.unlockDatabase();
    });
    // start() must come after the borrower has the lock; otherwise the worker could take it first
    // and there would be no stalled query to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&borrowing] { return borrowing.load(); }, 10000));

    guiTimerWatch watch;
    int handedOutDuringTheStall = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QSqlDatabase database = connection.openDatabase();
        // A valid handle before the borrower is done would be the stalled connection, and a query
        // on it would block the GUI thread. Once borrowed is set, a valid handle may be the
        // reserve and is not counted.
        if (database.isValid() && !borrowed.load()) {
            ++handedOutDuringTheStall;
            QSqlQuery query(database);
            query.exec("SELECT 1");
        }
    });
    poll.start(20);
    velk_debugCapture capture;
    QElapsedTimer stall;
    stall.start();
    connection.start();
    // Checked straight after start(), with no event loop in between: the owner is told, and drops
    // its query, inside the call itself, while the borrower may still hold the lock.
    EXPECT_EQ(owner.told(), 1);
    EXPECT_TRUE(owner.toldFirst());
    EXPECT_FALSE(owner.holdsQuery());
    EXPECT_FALSE(connection.openDatabase().isValid());

    // The owner's cycle goes on: the stalled query ends at its read
    // time-out, the attempt on the stopped main server at its connect
    // time-out, and the reserve opens.
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    const qint64 stalledMs = stall.elapsed();
    borrower.join();
    poll.stop();
    EXPECT_TRUE(lost) << error.toStdString();
    EXPECT_EQ(handedOutDuringTheStall, 0);
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Switch"),
              QStringList({"dbConnection::run() - Switch to reserve database"}));
    EXPECT_TRUE(capture.lines().filter("still in use").isEmpty());

    // The GUI thread went on all the while: its timer fired again and again
    // and never paused for long, though the stall lasted seconds.
    EXPECT_GE(stalledMs, 2 * shortTimeout * 1000 - 500);
    // The limit lies below a single time-out of 2000 ms, so even one of the two waits on the GUI
    // thread would exceed it.
    EXPECT_LT(watch.longestGapMs(), 1500) << "stalled for " << stalledMs << " ms";
    // For a stall of 4000 ms this asks for more than 100 ticks, one every 40 ms on average.
    EXPECT_GT(watch.ticks(), int(stalledMs / 10 / 4));
    expectNoPassword(capture, sink);
}

TEST_F(mariaDbTest, TeardownDoesNotWaitForAQueryOnAStoppedServer)
{
    auto* connection = new dbConnection(true, QString(), nullptr);
    const QString name = connection->connectionName();
    useBothServers(*connection);
    // Set after useBothServers(), which would overwrite it with 2. The longer wait leaves room to
    // see that the teardown ends well before the query on main does.
    connection->mainSettings.readTimeout = 4;
    connection->start();
    ASSERT_TRUE(waitForIdle(*connection));
    ASSERT_TRUE(connection->openDatabase().isOpen());

    // A borrower hangs in a query on the stopped server, holding the lock;
    // it lets go of the worker only while the worker is still there. (A
    // loaded machine may have opened the reserve: that one is stopped then.)
    ASSERT_TRUE(mariaDb::pause(connection->usingReserve() ? mariaDb::reserveDir() : mariaDb::mainDir()));
    // Guards workerGone and with it the life of the worker. The borrower touches the worker after
    // its query only while holding this mutex and with the flag still false, and the flag is set
    // before the delete.
    std::mutex teardown;
    bool workerGone = false;
    std::atomic<bool> borrowing{false}, borrowed{false};
    std::thread borrower([&] {
        connection->lockDatabase();
        QSqlDatabase database = connection->openDatabase();
        borrowing.store(true);
        {
            QSqlQuery query(database);
            const bool ran = query.exec("SELECT COUNT(*) FROM information_schema.tables");
            std::lock_guard<std::mutex> guard(teardown);
            if (!workerGone) {
                if (!ran)
                    connection->queryFailed(query.lastError());
                connection->unlockDatabase();
            }
        }
        // Set after the inner block, when the query object is gone. The database handle lives
        // until the thread ends, so join() is still needed before the connection name is removed.
        borrowed.store(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&borrowing] { return borrowing.load(); }, 10000));

    // The next attempt waits for the lock; the owner tears the worker down.
    guiTimerWatch watch;
    connection->start();
    // Gives the worker's thread time to reach the lock. It must still be running afterwards, or
    // the teardown would be tried on an idle worker.
    QTest::qWait(100);
    ASSERT_TRUE(connection->isRunning());
    QElapsedTimer deleting;
    deleting.start();
    {
        std::lock_guard<std::mutex> guard(teardown);
        workerGone = true;
    }
    // The object must not be deleted while its thread runs, so wait() stands between terminate()
    // and delete.
    connection->terminate();
    connection->wait();
    delete connection;
    const qint64 deleteMs = deleting.elapsed();
    EXPECT_LT(deleteMs, 1000);

    // The stalled query ends only at its read time-out, well after that.
    EXPECT_TRUE(QTest::qWaitFor([&borrowed] { return borrowed.load(); }, 60000));
    borrower.join();
    // Measured from the start of the teardown. Together with the limit of 1000 ms above, it shows
    // that the query was still hanging when the worker had already gone.
    EXPECT_GE(deleting.elapsed(), 2000);
    EXPECT_LT(watch.longestGapMs(), 1500) << "teardown took " << deleteMs << " ms";
    QSqlDatabase::removeDatabase(name);
}

TEST_F(mariaDbTest, ASilentMainHostFailsOverWithinItsConnectTimeout)
{
    silentServer silent;
    ASSERT_GT(silent.port(), 0);
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useBothServers(connection);
    // Replaces the host that useBothServers() has just set, so it has to come after it.
    connection.mainSettings.hostName = QString("127.0.0.1:%1").arg(silent.port());
    guiTimerWatch watch;
    velk_debugCapture capture;
    QElapsedTimer failover;
    failover.start();
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    const qint64 failoverMs = failover.elapsed();
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_TRUE(sink.messages()[0].contains("Lost connection")) << sink.messages()[0].toStdString();
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Switch"),
              QStringList({"dbConnection::run() - Switch to reserve database"}));
    // The connect time-out, not the driver's own patience, ends the attempt.
    EXPECT_GE(failoverMs, shortTimeout * 1000 - 500);
    EXPECT_LT(failoverMs, 4 * shortTimeout * 1000 + 3000);
    EXPECT_LT(watch.longestGapMs(), 1500);
}

// The attempt fails for want of a driver, although the main server is up. It counts as a failed
// attempt like the others: one message, a switch, and a second start that opens the reserve.
TEST_F(mariaDbTest, AMisspeltDriverFailsOverToTheReserve)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useServer(connection.mainSettings, mariaDb::mainDir(), "QMARIADBX");
    useServer(connection.reserveSettings, mariaDb::reserveDir());
    velk_debugCapture capture;
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_TRUE(sink.messages()[0].startsWith("The SQL driver \"QMARIADBX\" is not available; available are "));
    // driverName() follows the database in use, so after the switch it is the reserve's name and
    // not the misspelt one.
    EXPECT_EQ(connection.driverName(), "QMARIADB");
    expectNoPassword(capture, sink);
}
}
