// The connection worker and the filter against real PostgreSQL servers: two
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
#include <QVariant>
#include <gtest/gtest.h>

namespace {
// Short time-outs keep the cases quick; libpq waits 2 s at least.
constexpr int shortTimeout = 2;

// Gives each case two running servers and its own connections. Tables and role settings outlast a
// case, so a case that changes them must clear up or create them anew.
class postgresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The case's body is skipped, but TearDown() still runs and so repeats this question.
        if (!postgres::available())
            GTEST_SKIP() << "no PostgreSQL servers for this run";
        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        ASSERT_TRUE(postgres::start(postgres::reserveDir()));
    }
    void TearDown() override
    {
        // Leave both servers running for the next case.
        if (postgres::available()) {
            // A case that an ASSERT cut short can leave a server paused, stopped or killed;
            // resume() undoes the first and start() the other two.
            postgres::resume(postgres::mainDir());
            postgres::resume(postgres::reserveDir());
            postgres::start(postgres::mainDir());
            postgres::start(postgres::reserveDir());
        }
    }

    // Fills one settings block completely, time-outs included. A case that wants another password
    // or host must set it after this call, or it is overwritten.
    static void useServer(dbConnectionSettings& settings, const QString& dir, const QString& driver = "QPSQL",
                          const QString& database = postgres::database())
    {
        settings.enabled = true;
        settings.driver = driver;
        settings.databaseName = database;
        settings.userName = postgres::user();
        settings.password = postgres::password();
        settings.hostName = QString("127.0.0.1:%1").arg(postgres::port(dir));
        settings.connectTimeout = shortTimeout;
        settings.readTimeout = shortTimeout;
    }

    static void useBothServers(dbConnection& connection)
    {
        useServer(connection.mainSettings, postgres::mainDir());
        useServer(connection.reserveSettings, postgres::reserveDir());
    }

    // Asks the server for its own port, which tells main from reserve whatever the worker
    // believes. The setting comes back as text and toInt() converts it; a failed query gives 0,
    // which matches neither server.
    static int serverPort(dbConnection& connection)
    {
        QSqlQuery query(connection.openDatabase());
        if (!query.exec("SELECT current_setting('port')") || !query.next())
            return 0;
        return query.value(0).toInt();
    }

    // An empty result means success. Otherwise queryFailed() judges whether the connection is
    // lost, and the error text is returned. pg_class is a system catalogue, so none of the suite's
    // tables is needed.
    static QString runQuery(dbConnection& connection, bool* lost)
    {
        QSqlQuery query(connection.openDatabase());
        if (query.exec("SELECT COUNT(*) FROM pg_class")) {
            *lost = false;
            return QString();
        }
        *lost = connection.queryFailed(query.lastError());
        return query.lastError().text();
    }

    static void expectNoPassword(const velk_debugCapture& capture, const messageRecorder& sink)
    {
        for (const QString& line : capture.lines() + sink.messages())
            EXPECT_FALSE(line.contains(postgres::password())) << line.toStdString();
    }
};

TEST_F(postgresTest, ConnectsUnderBothNamesWithStandardStrings)
{
    // A login whose sessions would read a backslash as an escape: the
    // worker's sessions read it as an ordinary character all the same. The
    // login gets its default back however the case ends.
    struct restoreDefault
    {
        // Runs on an early return from a failed ASSERT too, because the object is declared before
        // the setting is changed. It opens its own connection, as the ones in the case are out of
        // scope by then.
        ~restoreDefault()
        {
            dbConnection cleanup(false, QString(), nullptr);
            useServer(cleanup.mainSettings, postgres::mainDir());
            cleanup.start();
            waitForIdle(cleanup);
            QSqlQuery(cleanup.openDatabase()).exec("ALTER ROLE CURRENT_USER RESET standard_conforming_strings");
        }
    } restore;
    {
        // PostgreSQL applies a role's default when a session begins. The change is therefore made
        // on a connection of its own, and the connections tested below start their sessions after
        // it.
        dbConnection setup(false, QString(), nullptr);
        useServer(setup.mainSettings, postgres::mainDir());
        setup.start();
        ASSERT_TRUE(waitForIdle(setup));
        QSqlQuery alter(setup.openDatabase());
        ASSERT_TRUE(alter.exec("ALTER ROLE CURRENT_USER SET standard_conforming_strings = off"))
            << alter.lastError().text().toStdString();
    }
    for (const char* driver : {"QPSQL", "QPSQL7"}) {
        SCOPED_TRACE(driver);
        messageRecorder sink;
        dbConnection connection(false, QString(), &sink);
        useServer(connection.mainSettings, postgres::mainDir(), driver);
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        ASSERT_TRUE(connection.openDatabase().isOpen());
        EXPECT_EQ(connection.driverName(), QString(driver));
        EXPECT_EQ(serverPort(connection), postgres::port(postgres::mainDir()));
        QSqlQuery query(connection.openDatabase());
        // The server receives 'a\b'. With the role's default of off, \b would be read as one
        // backspace and the length would be 2; 3 shows that the backslash stayed a character.
        ASSERT_TRUE(query.exec("SELECT current_setting('standard_conforming_strings'), LENGTH('a\\b')") && query.next());
        // The role's default is off at this point, so "on" can come only from what the worker's
        // own session set.
        EXPECT_EQ(query.value(0).toString(), "on");
        EXPECT_EQ(query.value(1).toInt(), 3);
        EXPECT_TRUE(sink.messages().isEmpty());
        expectNoPassword(capture, sink);
    }
}

TEST_F(postgresTest, WrongPasswordIsAConnectionErrorAndIsNeverShown)
{
    messageRecorder sink;
    dbConnection connection(false, QString(), &sink);
    useServer(connection.mainSettings, postgres::mainDir());
    // Contains the right password as well, so expectNoPassword() would notice either one in the
    // output.
    connection.mainSettings.password = "Wrong-" + postgres::password();
    velk_debugCapture capture;
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    // A refused login is retried like an unreachable server: three attempts with one message each,
    // all on main, since no reserve is configured here.
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    ASSERT_EQ(sink.messages().size(), 3);
    EXPECT_TRUE(sink.messages()[0].contains("password authentication failed")) << sink.messages()[0].toStdString();
    expectNoPassword(capture, sink);
    for (const QString& line : capture.lines() + sink.messages())
        EXPECT_FALSE(line.contains(connection.mainSettings.password));
}

// The filter's condition selects what the in-memory test selects, in a
// database whose collation is "C" (where the server's own lower() folds only
// A to Z) and in one with an ICU collation, with dates as text and as
// timestamps; every order picks the rows that SQLite's code point order
// picks; no entry changes the statement.
TEST_F(postgresTest, FilterConditionAgreesWhateverTheCollationAndTheDates)
{
    // A connection is bound to one database, so each name gets a worker of its own, while the two
    // date formats share it and create the tables again.
    for (const QString& name : {postgres::database(), postgres::icuDatabase()}) {
        dbConnection connection(false, QString(), nullptr);
        useServer(connection.mainSettings, postgres::mainDir(), "QPSQL", name);
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        // Declared after the connection, so this handle is released before the worker it came from
        // is destroyed.
        QSqlDatabase database = connection.openDatabase();
        ASSERT_TRUE(database.isOpen()) << name.toStdString();
        for (const bool timestamps : {false, true}) {
            const std::string where = name.toStdString() + (timestamps ? ", timestamps" : ", text dates");
            const QList<logRow> rows = sampleLogRows();
            QString error;
            ASSERT_TRUE(createLogTables(database, rows, &error, QString(), timestamps)) << error.toStdString();
            for (const QStringList& commands : filterTable()) {
                // A new filter for each entry: its commands are applied in order and build on one
                // another, and nothing may remain from the entry before.
                logFilter filter;
                for (const QString& command : commands)
                    filter.applyCommand(command);
                // The reference result, worked out in memory from the rows the tables were filled
                // with. It holds for both values of historical below.
                const QSet<int> expected = matchingIds(filter, rows);
                for (const bool historical : {true, false}) {
                    QSet<int> selected;
                    ASSERT_TRUE(selectedIds(database, filter, historical, &selected, &error))
                        << where << " " << commands.join(" | ").toStdString() << ": " << error.toStdString();
                    EXPECT_EQ(selected, expected) << where << " " << commands.join(" | ").toStdString();
                }
            }
            QSqlQuery count(database);
            // Runs after all the filter entries, so a statement that an entry had managed to alter
            // into a deletion or insertion would show in the count.
            ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM historical_log") && count.next());
            EXPECT_EQ(count.value(0).toInt(), rows.size());

            const QList<logRow> tied = rows + tiedLogRows(1000);
            // The tables are created again with the tied rows added, which is why the count and
            // the filter checks had to be finished first.
            ASSERT_TRUE(createLogTables(database, tied, &error, QString(), timestamps)) << error.toStdString();
            const QStringList disagreements = loadDisagreements(database, tied);
            EXPECT_TRUE(disagreements.isEmpty()) << where << "\n" << disagreements.join("\n").toStdString();
        }
    }
}

// A refused change is the statement's fault: the connection stays.
TEST_F(postgresTest, AConstraintViolationLeavesTheConnection)
{
    dbConnection connection(false, QString(), nullptr);
    useServer(connection.mainSettings, postgres::mainDir());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    QSqlQuery query(connection.openDatabase());
    // The servers outlive a case, so the table may still be there from an earlier run.
    ASSERT_TRUE(query.exec("DROP TABLE IF EXISTS keyed"));
    ASSERT_TRUE(query.exec("CREATE TABLE keyed (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL CHECK (name <> ''))"));
    ASSERT_TRUE(query.exec("INSERT INTO keyed VALUES (1, 'one')"));
    velk_debugCapture capture;
    // One change for each constraint, against the single row (1, 'one'): the name is taken, the id
    // is taken, the name is null, the name is empty. Each fails on its own, so the row stays as it
    // was for the next.
    for (const char* change : {"INSERT INTO keyed VALUES (2, 'one')", "INSERT INTO keyed VALUES (1, 'two')",
                               "UPDATE keyed SET name = NULL", "UPDATE keyed SET name = ''"}) {
        ASSERT_FALSE(query.exec(change)) << change;
        // PostgreSQL reports an SQLSTATE here, and class 23 covers integrity constraint
        // violations, for example 23505 for a duplicate key and 23502 for a null.
        EXPECT_TRUE(query.lastError().nativeErrorCode().startsWith("23")) << change;
        EXPECT_FALSE(connection.queryFailed(query.lastError())) << change;
    }
    EXPECT_TRUE(connection.openDatabase().isOpen());
    EXPECT_TRUE(capture.lines().filter("Connection lost").isEmpty());
}

TEST_F(postgresTest, AStoppedMainFailsOverToTheReserveAndBack)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useBothServers(connection);
    const QString failed = "dbConnection::run() - Connection failed. database " + connection.connectionName() + ", error '";

    ASSERT_TRUE(postgres::stop(postgres::mainDir()));
    velk_debugCapture capture;
    guiTimerWatch watch;
    int starts = 0;
    // Main refuses, the worker switches, and the second start opens the reserve. The database in
    // use carries over to the next cycle, so the stages of this case depend on their order.
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), postgres::port(postgres::reserveDir()));
    EXPECT_EQ(capture.lines().filter(failed).size(), 1);
    EXPECT_TRUE(capture.lines().contains("dbConnection::run() - Switch to reserve database"));
    // The attempts ran off the GUI thread.
    EXPECT_LT(watch.longestGapMs(), 1500);

    // Reserve down, main back: the worker switches back.
    ASSERT_TRUE(postgres::start(postgres::mainDir()));
    // Stopping the reserve is what sends the worker back. Main's return alone would not, as the
    // worker switches when an attempt fails.
    ASSERT_TRUE(postgres::stop(postgres::reserveDir()));
    capture.clear();
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), postgres::port(postgres::mainDir()));
    EXPECT_TRUE(capture.lines().contains("dbConnection::run() - Switch to main database"));

    // Both down: three attempts, then the owner gives up.
    ASSERT_TRUE(postgres::stop(postgres::mainDir()));
    // The worker is on main here and both servers are down, so the attempts go to main, reserve
    // and main again.
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    expectNoPassword(capture, sink);
}

// The driver reports its connection closed once the server has gone; the
// owner's query of it is dropped all the same before the connection goes.
TEST_F(postgresTest, ADeadConnectionIsFoundOutTheOwnerToldAndOpenedAgain)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "shut down");
        // Both rounds belong to one case and SetUp() does not run between them.
        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        useBothServers(connection);
        int starts = 0;
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        // The owner holds a query on the connection that is about to die. It has to let go of it
        // before the connection is replaced, which the checks after the second cycle confirm.
        connectionOwner owner(connection);
        ASSERT_TRUE(owner.ranQuery());

        ASSERT_TRUE(killed ? postgres::kill(postgres::mainDir()) : postgres::stop(postgres::mainDir()));
        velk_debugCapture capture;
        bool lost = false;
        // The failing query is what makes the loss known: queryFailed() logs it once, and
        // openDatabase() returns an invalid handle until the next attempt succeeds.
        const QString error = runQuery(connection, &lost);
        EXPECT_TRUE(lost) << error.toStdString();
        EXPECT_FALSE(connection.openDatabase().isValid());
        EXPECT_EQ(capture.lines().filter("dbConnection::queryFailed() - Connection lost. database "
                                         + connection.connectionName() + ", error '").size(),
                  1);

        if (!killed)
            ASSERT_TRUE(postgres::start(postgres::mainDir()));
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        // Told once for the one connection it had used, even in the killed round, where a failed
        // attempt on main comes before the reserve opens.
        EXPECT_EQ(owner.told(), 1);
        EXPECT_TRUE(owner.toldFirst());
        EXPECT_FALSE(owner.holdsQuery());
        EXPECT_EQ(connection.usingReserve(), killed);
        EXPECT_EQ(serverPort(connection), postgres::port(killed ? postgres::reserveDir() : postgres::mainDir()));
        EXPECT_EQ(runQuery(connection, &lost), QString());
        // Qt prints "still in use" when a connection is removed while a query or handle refers to
        // it, so its absence shows that the owner's query went first.
        EXPECT_TRUE(capture.lines().filter("still in use").isEmpty()) << capture.lines().join("\n").toStdString();
    }
}

// A main host that takes connections and never answers: a port nobody
// serves, and the main server stopped (SIGSTOP) with its processes. The
// connect time-out ends the attempt, and the reserve takes over.
TEST_F(postgresTest, ASilentMainFailsOverWithinItsConnectTimeout)
{
    // The two rounds differ in where main's silence comes from. A paused server's listening socket
    // still accepts connections through the system, so the client gets through and then waits for
    // an answer, as with the silent port.
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "main server stopped" : "silent port");
        silentServer silent;
        ASSERT_GT(silent.port(), 0);
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        useBothServers(connection);
        if (paused)
            ASSERT_TRUE(postgres::pause(postgres::mainDir()));
        else
            connection.mainSettings.hostName = QString("127.0.0.1:%1").arg(silent.port());
        guiTimerWatch watch;
        QElapsedTimer failover;
        failover.start();
        int starts = 0;
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        const qint64 failoverMs = failover.elapsed();
        // Done before the checks below. If the cycle above fails, the case ends earlier and
        // TearDown() resumes the server.
        if (paused)
            ASSERT_TRUE(postgres::resume(postgres::mainDir()));
        EXPECT_EQ(starts, 2);
        EXPECT_TRUE(connection.usingReserve());
        EXPECT_EQ(serverPort(connection), postgres::port(postgres::reserveDir()));
        // One message, from the attempt on main; the reserve opened without an error. It must be
        // an ASSERT because element 0 is read next.
        ASSERT_EQ(sink.messages().size(), 1);
        // libpq words it in the workstation's language (German in the suite's German run).
        EXPECT_TRUE(sink.messages()[0].contains("timeout expired") || sink.messages()[0].contains("Timeout abgelaufen"))
            << sink.messages()[0].toStdString();
        // At 2 s the lower bound is 1500 ms, proof that the attempt waited for its time-out, and
        // the upper one is 4 * 2000 + 3000 = 11000 ms.
        EXPECT_GE(failoverMs, shortTimeout * 1000 - 500);
        EXPECT_LT(failoverMs, 4 * shortTimeout * 1000 + 3000);
        // Less than one connect time-out of 2000 ms, so an attempt made on the GUI thread would
        // break this limit.
        EXPECT_LT(watch.longestGapMs(), 1500);
    }
}
}
