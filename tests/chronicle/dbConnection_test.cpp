// The connection worker on SQLite files and on servers that are not there.
#include "connectionHelpers.h"
#include "dbConnection.h"
#include "velk_debugCapture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <thread>
#include <gtest/gtest.h>

namespace {
class dbConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString goodFile() const { return dir.path() + "/log.db"; }
    static QString missingFile() { return "/nonexistent-folder/for/sure/log.db"; }

    static void useSqlite(dbConnectionSettings& settings, const QString& file, bool enabled = true)
    {
        settings.enabled = enabled;
        settings.driver = "QSQLITE";
        settings.databaseName = file;
    }

    int count(const velk_debugCapture& capture, const QString& prefix) const
    {
        int found = 0;
        for (const QString& line : capture.lines())
            if (line.startsWith(prefix))
                ++found;
        return found;
    }

    QTemporaryDir dir;
};

TEST_F(dbConnectionTest, NamesInCreationOrderAndUnknownErrorBeforeTheFirstAttempt)
{
    velk_debugCapture capture;
    dbConnection first(true, QString(), nullptr);
    dbConnection second(false, QString(), nullptr);
    dbConnection third(false, QString(), nullptr);
    const int base = first.connectionName().mid(QString("Database").size()).toInt();
    EXPECT_TRUE(first.connectionName().startsWith("Database"));
    EXPECT_EQ(second.connectionName(), QString("Database%1").arg(base + 1));
    EXPECT_EQ(third.connectionName(), QString("Database%1").arg(base + 2));
    EXPECT_EQ(capture.lines(), QStringList({"dbConnection::dbConnection() created db: " + first.connectionName(),
                                            "dbConnection::dbConnection() created db: " + second.connectionName(),
                                            "dbConnection::dbConnection() created db: " + third.connectionName()}));
    dbConnection prefixed(false, "Form", nullptr);
    EXPECT_EQ(prefixed.connectionName(), QString("FormDatabase%1").arg(base + 3));

    EXPECT_EQ(first.lastErrorText(), "Unknown Error");
    EXPECT_FALSE(first.openDatabase().isValid());
    EXPECT_FALSE(first.isRunning());
}

TEST_F(dbConnectionTest, OpensAGoodFileAndHandsTheConnectionToItsOwner)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useSqlite(connection.mainSettings, goodFile());
    velk_debugCapture capture;
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));

    EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<>"}));
    QSqlDatabase database = connection.openDatabase();
    ASSERT_TRUE(database.isOpen());
    EXPECT_EQ(connection.driverName(), "QSQLITE");
    EXPECT_EQ(connection.lastErrorText(), "No SQL error");
    EXPECT_TRUE(sink.messages().isEmpty());
    EXPECT_FALSE(connection.usingReserve());
    EXPECT_EQ(connection.currentDatabaseName(), goodFile());

    // The owner's thread uses it directly, also through the registry.
    EXPECT_EQ(database.driver()->thread(), QThread::currentThread());
    QSqlQuery create(database);
    ASSERT_TRUE(create.exec("CREATE TABLE t (v INTEGER)"));
    ASSERT_TRUE(create.exec("INSERT INTO t VALUES (42)"));
    EXPECT_TRUE(QSqlDatabase::database(connection.connectionName(), false).isOpen());
    // lower() folds every letter, as the filter's conditions need.
    ASSERT_TRUE(create.exec("SELECT lower('СТУДИЯ CAFÉ')") && create.next());
    EXPECT_EQ(create.value(0).toString().toStdString(), "студия café");
    create.finish();
    database = QSqlDatabase();

    // Another thread borrows it under the access lock.
    int value = 0;
    std::thread borrower([&connection, &value] {
        connection.lockDatabase();
        QSqlDatabase borrowed = connection.openDatabase();
        QSqlQuery query(borrowed);
        if (query.exec("SELECT v FROM t") && query.next())
            value = query.value(0).toInt();
        connection.unlockDatabase();
    });
    borrower.join();
    EXPECT_EQ(value, 42);
}

TEST_F(dbConnectionTest, ReplacingTheConnectionWaitsForTheAccessLock)
{
    dbConnection connection(false, QString(), nullptr);
    useSqlite(connection.mainSettings, goodFile());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    ASSERT_TRUE(connection.openDatabase().isOpen());

    connection.lockDatabase();
    connection.start();
    QTest::qWait(200);
    // Still the old connection: the attempt waits for the lock.
    EXPECT_TRUE(connection.isRunning());
    EXPECT_TRUE(connection.openDatabase().isOpen());
    connection.unlockDatabase();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_TRUE(connection.openDatabase().isOpen());
}

TEST_F(dbConnectionTest, FilesThatCannotBeOpened)
{
    QFile plain(dir.path() + "/plain-file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& file : {missingFile(), plain.fileName() + "/log.db", dir.path()}) {
        messageRecorder sink;
        dbConnection connection(false, QString(), &sink);
        useSqlite(connection.mainSettings, file);
        connection.mainSettings.password = "sEcret-Pw";
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));

        EXPECT_FALSE(connection.openDatabase().isValid()) << file.toStdString();
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
        ASSERT_EQ(sink.messages().size(), 1);
        const QString failure = "dbConnection::run() - Connection failed. database " + connection.connectionName()
            + ", error '" + sink.messages()[0] + "'";
        EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<>", failure}));
        for (const QString& line : capture.lines())
            EXPECT_FALSE(line.contains("sEcret-Pw"));
    }
}

TEST_F(dbConnectionTest, UnknownDriverCountsAsSuccessWithoutConnection)
{
    dbConnection connection(true, QString(), nullptr);
    connection.mainSettings.enabled = true;
    connection.mainSettings.driver = "QNOSUCHDRIVER";
    connection.mainSettings.databaseName = "x";
    useSqlite(connection.reserveSettings, goodFile());
    velk_debugCapture capture;
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(count(capture, "dbConnection::run() - Can't find database " + connection.connectionName() + " to start"), 3);
    EXPECT_EQ(count(capture, "dbConnection::run() - Switch"), 0);
    EXPECT_FALSE(connection.usingReserve());
    EXPECT_EQ(connection.lastErrorText(), "Unknown Error");
    EXPECT_EQ(connection.driverName(), "QNOSUCHDRIVER");
    EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
}

TEST_F(dbConnectionTest, LegacyDriverNames)
{
    EXPECT_EQ(dbConnection::qtDriverName("QODBC3"), "QODBC");
    EXPECT_EQ(dbConnection::qtDriverName("QMYSQL3"), "QMYSQL");
    EXPECT_EQ(dbConnection::qtDriverName("QPSQL7"), "QPSQL");
    EXPECT_EQ(dbConnection::qtDriverName("QSQLITE"), "QSQLITE");
    EXPECT_EQ(dbConnection::qtDriverName("qodbc3"), "qodbc3");

    // Each legacy name reaches a real driver: the attempt fails at the
    // server, not for want of a driver, and the name stays as given.
    silentServer closed;
    const int refusedPort = closed.port();
    closed.close();
    for (const char* legacy : {"QODBC3", "QMYSQL3", "QPSQL7"}) {
        if (!QSqlDatabase::isDriverAvailable(dbConnection::qtDriverName(legacy)))
            continue;
        messageRecorder sink;
        dbConnection connection(false, QString(), &sink);
        connection.mainSettings.enabled = true;
        connection.mainSettings.driver = legacy;
        connection.mainSettings.databaseName = "velk_no_such_source";
        connection.mainSettings.userName = "nobody";
        connection.mainSettings.hostName = QString("127.0.0.1:%1").arg(refusedPort);
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_EQ(count(capture, "dbConnection::run() - Can't find database"), 0) << legacy;
        EXPECT_EQ(count(capture, "dbConnection::run() - Connection failed. database " + connection.connectionName()), 1)
            << legacy;
        EXPECT_EQ(sink.messages().size(), 1) << legacy;
        EXPECT_EQ(connection.driverName(), QString(legacy));
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error") << legacy;
    }
}

TEST_F(dbConnectionTest, FailoverRules)
{
    // Main disabled: the first start switches without trying the main
    // database, the second connects to the reserve.
    {
        dbConnection connection(true, QString(), nullptr);
        useSqlite(connection.mainSettings, missingFile(), false);
        useSqlite(connection.reserveSettings, goodFile());
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<" + goodFile() + ">",
                                                "dbConnection::run() - Switch to reserve database"}));
        EXPECT_TRUE(connection.usingReserve());
        EXPECT_EQ(connection.currentDatabaseName(), goodFile());
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_TRUE(connection.openDatabase().isOpen());
        EXPECT_TRUE(connection.usingReserve());

        // On the reserve with the main database disabled, a failure stays there.
        connection.reserveSettings.databaseName = missingFile();
        capture.clear();
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_EQ(count(capture, "dbConnection::run() - Switch"), 0);
        EXPECT_TRUE(connection.usingReserve());
    }
    // No reserve name, or no failover allowed: only the main database.
    for (const bool allowReserve : {true, false}) {
        dbConnection connection(allowReserve, QString(), nullptr);
        useSqlite(connection.mainSettings, missingFile());
        useSqlite(connection.reserveSettings, allowReserve ? QString() : goodFile());
        velk_debugCapture capture;
        int starts = 0;
        EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
        EXPECT_EQ(starts, 3);
        EXPECT_EQ(count(capture, "dbConnection::run() - Switch"), 0);
        EXPECT_EQ(count(capture, "dbConnection::run() - Connection failed. database " + connection.connectionName()), 3);
        EXPECT_FALSE(connection.usingReserve());
    }
    // Both failing: main, reserve, main, then give up.
    {
        QFile plain(dir.path() + "/plain");
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        useSqlite(connection.mainSettings, missingFile());
        useSqlite(connection.reserveSettings, plain.fileName() + "/reserve.db");
        velk_debugCapture capture;
        int starts = 0;
        EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
        EXPECT_EQ(starts, 3);
        QStringList switches;
        for (const QString& line : capture.lines())
            if (line.startsWith("dbConnection::run() - Switch"))
                switches << line;
        EXPECT_EQ(switches, QStringList({"dbConnection::run() - Switch to reserve database",
                                         "dbConnection::run() - Switch to main database",
                                         "dbConnection::run() - Switch to reserve database"}));
        EXPECT_EQ(sink.messages().size(), 3);
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
        // The next cycle starts on the reserve and opens it once it works.
        connection.reserveSettings.databaseName = goodFile();
        EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(connection.usingReserve());
    }
}

TEST_F(dbConnectionTest, SettingsTakeEffectAtTheNextStart)
{
    dbConnection connection(false, QString(), nullptr);
    useSqlite(connection.mainSettings, missingFile());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_FALSE(connection.openDatabase().isValid());
    connection.mainSettings.databaseName = goodFile();
    EXPECT_FALSE(connection.openDatabase().isValid());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_TRUE(connection.openDatabase().isOpen());
}

TEST_F(dbConnectionTest, TeardownWhileAnOpenEnds)
{
    // The teardown meets the attempt at every stage, also just as the open
    // finishes: whichever side is last, the connection ends up either kept
    // whole under its name or removed, never half of each.
    QStringList names;
    for (int round = 0; round < 300; ++round) {
        auto* connection = new dbConnection(false, QString(), nullptr);
        names << connection->connectionName();
        useSqlite(connection->mainSettings, goodFile());
        connection->start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 7 % 900);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        connection->terminate();
        connection->wait();
        delete connection;
    }
    for (const QString& name : names) {
        ASSERT_TRUE(QTest::qWaitFor([&name] {
            return !QSqlDatabase::contains(name) || QSqlDatabase::database(name, false).isOpen();
        }, 20000)) << name.toStdString();
        QSqlDatabase::removeDatabase(name);
    }
}

TEST_F(dbConnectionTest, TeardownDoesNotWaitForAHangingAttempt)
{
    silentServer server;
    ASSERT_GT(server.port(), 0);
    if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
        GTEST_SKIP() << "no MySQL driver";
    messageRecorder sink;
    auto* connection = new dbConnection(true, QString(), &sink);
    const QString name = connection->connectionName();
    connection->mainSettings.enabled = true;
    connection->mainSettings.driver = "QMYSQL";
    connection->mainSettings.databaseName = "log";
    connection->mainSettings.userName = "user";
    connection->mainSettings.password = "pw";
    connection->mainSettings.hostName = QString("127.0.0.1:%1").arg(server.port());
    connection->start();
    // The attempt is stuck waiting for the server's greeting.
    QTest::qWait(300);
    ASSERT_TRUE(connection->isRunning());
    EXPECT_TRUE(QSqlDatabase::contains(name));

    velk_debugCapture capture;
    connection->terminate();
    connection->wait();
    delete connection;
    EXPECT_TRUE(sink.messages().isEmpty());
    EXPECT_TRUE(capture.lines().filter("dbConnection::run() - ").isEmpty());

    // When the server finally goes away, the abandoned attempt removes its
    // connection by itself.
    server.close();
    EXPECT_TRUE(QTest::qWaitFor([&name] { return !QSqlDatabase::contains(name); }, 120000));
}

TEST_F(dbConnectionTest, ProcessCanEndWhileAnAbandonedAttemptHangs)
{
    if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
        GTEST_SKIP() << "no MySQL driver";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abandoned attempt keeps the driver's memory until the process ends;
    // that is the point, so the child does not count it as a leak.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
    EXPECT_EXIT(
        {
            silentServer server;
            dbConnection* connection = new dbConnection(false, QString(), nullptr);
            connection->mainSettings.enabled = true;
            connection->mainSettings.driver = "QMYSQL";
            connection->mainSettings.hostName = QString("127.0.0.1:%1").arg(server.port());
            connection->start();
            QTest::qWait(300);
            connection->terminate();
            connection->wait();
            delete connection;
            std::fprintf(stderr, "torn down\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "torn down");
    qputenv("ASAN_OPTIONS", asanOptions);
}
}
