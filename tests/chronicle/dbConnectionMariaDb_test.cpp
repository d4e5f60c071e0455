// The connection worker and the filter against real MariaDB servers: two
// private servers on loopback, main and reserve, stopped and started here.
#include "connectionHelpers.h"
#include "dbConnection.h"
#include "logFilter.h"
#include "sqlLogTable.h"
#include "velk_debugCapture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {
class mariaDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        ASSERT_TRUE(mariaDb::start(mariaDb::reserveDir()));
    }
    void TearDown() override
    {
        // Leave both servers running for the next case.
        if (mariaDb::available()) {
            mariaDb::start(mariaDb::mainDir());
            mariaDb::start(mariaDb::reserveDir());
        }
    }

    static void useServer(dbConnectionSettings& settings, const QString& dir, const QString& driver = "QMARIADB")
    {
        settings.enabled = true;
        settings.driver = driver;
        settings.databaseName = mariaDb::database();
        settings.userName = mariaDb::user();
        settings.password = mariaDb::password();
        settings.hostName = QString("127.0.0.1:%1").arg(mariaDb::port(dir));
    }

    static int serverPort(dbConnection& connection)
    {
        QSqlQuery query(connection.openDatabase());
        if (!query.exec("SELECT @@port") || !query.next())
            return 0;
        return query.value(0).toInt();
    }

    static QStringList linesStartingWith(const velk_debugCapture& capture, const QString& prefix)
    {
        QStringList found;
        for (const QString& line : capture.lines())
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    static void expectNoPassword(const velk_debugCapture& capture, const messageRecorder& sink)
    {
        for (const QString& line : capture.lines() + sink.messages())
            EXPECT_FALSE(line.contains(mariaDb::password())) << line.toStdString();
    }
};

TEST_F(mariaDbTest, ConnectsUnderEveryNameOfTheDriver)
{
    for (const char* driver : {"QMARIADB", "QMYSQL", "QMYSQL3"}) {
        if (!QSqlDatabase::isDriverAvailable(dbConnection::qtDriverName(driver)))
            continue;
        messageRecorder sink;
        dbConnection connection(false, QString(), &sink);
        useServer(connection.mainSettings, mariaDb::mainDir(), driver);
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        ASSERT_TRUE(connection.openDatabase().isOpen()) << driver;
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

TEST_F(mariaDbTest, WrongPasswordIsAConnectionErrorAndIsNeverShown)
{
    messageRecorder sink;
    dbConnection connection(false, QString(), &sink);
    useServer(connection.mainSettings, mariaDb::mainDir());
    connection.mainSettings.password = "Wrong-" + mariaDb::password();
    velk_debugCapture capture;
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    ASSERT_EQ(sink.messages().size(), 3);
    EXPECT_TRUE(sink.messages()[0].contains("Access denied")) << sink.messages()[0].toStdString();
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Connection failed. database ").size(), 3);
    expectNoPassword(capture, sink);
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(connection.mainSettings.password));
}

TEST_F(mariaDbTest, FailoverBetweenMainAndReserve)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    dbConnection next(false, QString(), nullptr);
    EXPECT_EQ(next.connectionName(),
              QString("Database%1").arg(connection.connectionName().mid(8).toInt() + 1));
    EXPECT_EQ(connection.lastErrorText(), "Unknown Error");
    useServer(connection.mainSettings, mariaDb::mainDir());
    useServer(connection.reserveSettings, mariaDb::reserveDir());
    const QString failed = "dbConnection::run() - Connection failed. database " + connection.connectionName() + ", error '";

    // Main down, reserve up: main fails, the worker switches, the reserve opens.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    velk_debugCapture capture;
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - "),
              QStringList({failed + sink.messages().value(0) + "'", "dbConnection::run() - Switch to reserve database"}));
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() database_reserve=<"),
              QStringList(2, "dbConnection::run() database_reserve=<" + mariaDb::database() + ">"));
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(serverPort(connection), mariaDb::port(mariaDb::reserveDir()));
    EXPECT_EQ(connection.currentHostName(), connection.reserveSettings.hostName);

    // A successful attempt stays on the reserve.
    ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
    capture.clear();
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
    const int before = int(sink.messages().size());
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(linesStartingWith(capture, failed).size(), 3);
    EXPECT_EQ(linesStartingWith(capture, "dbConnection::run() - Switch"),
              QStringList({"dbConnection::run() - Switch to reserve database",
                           "dbConnection::run() - Switch to main database",
                           "dbConnection::run() - Switch to reserve database"}));
    EXPECT_EQ(sink.messages().size(), before + 3);
    EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
    expectNoPassword(capture, sink);
}

TEST_F(mariaDbTest, FilterConditionAgreesAndNoEntryChangesTheStatement)
{
    dbConnection connection(false, QString(), nullptr);
    useServer(connection.mainSettings, mariaDb::mainDir());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    QSqlDatabase database = connection.openDatabase();
    ASSERT_TRUE(database.isOpen());

    // Single-byte and multi-byte columns with their default collations:
    // MariaDB's LIKE treats a backslash differently on the two, and each
    // folds case, accents and trailing spaces in its own way.
    for (const char* charset : {"latin1", "utf8mb4"}) {
        const QList<logRow> rows = QLatin1String(charset) == QLatin1String("latin1") ? latin1Rows(sampleLogRows())
                                                                                     : sampleLogRows();
        QString error;
        ASSERT_TRUE(createLogTables(database, rows, &error, charset)) << error.toStdString();
        for (const QStringList& commands : filterTable()) {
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
        ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM historical_log") && count.next());
        EXPECT_EQ(count.value(0).toInt(), rows.size());
    }
}
}
