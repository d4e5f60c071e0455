// The connection worker on SQLite files and on servers that are not there.
#include "connectionHelpers.h"
#include "dbConnection.h"
#include "sqlDriverNames.h"
#include "velk_debugCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Fixture of the tests below. Google Test builds a new object for each test, so every test has a
// temporary folder of its own and a database file written by one is not seen by the next.
class dbConnectionTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running; without the folder the paths built
    // from it would mean nothing.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // SQLite creates the file when it is first opened, so the path need not exist beforehand.
    // Within one test the same path leads to the same database, also after a reconnect.
    QString goodFile() const { return dir.path() + "/log.db"; }
    // SQLite creates a missing file but not a missing folder, so opening this path fails.
    static QString missingFile() { return "/nonexistent-folder/for/sure/log.db"; }

    // Sets these three fields and leaves the others as they are, so a test may add a host or a
    // password before or after the call. With enabled false the file name is still filled in,
    // which gives a database that is configured but switched off.
    static void useSqlite(dbConnectionSettings& settings, const QString& file, bool enabled = true)
    {
        settings.enabled = enabled;
        settings.driver = "QSQLITE";
        settings.databaseName = file;
    }

    // Counts the lines held at the time of the call. It compares the beginning only, because many
    // messages go on with an error text that depends on the driver.
    int count(const velk_debugCapture& capture, const QString& prefix) const
    {
        int found = 0;
        for (const QString& line : capture.lines())
            if (line.startsWith(prefix))
                ++found;
        return found;
    }

    // Deletes the folder with its contents when the fixture goes, which is after the objects local
    // to the test body have been destroyed.
    QTemporaryDir dir;
};

// Checks the state of a worker that was never started: its name, its error text and the handle it
// gives out.
TEST_F(dbConnectionTest, NamesInCreationOrderAndUnknownErrorBeforeTheFirstAttempt)
{
    // Must exist before the workers, because the constructors log the names compared below.
    velk_debugCapture capture;
    dbConnection first(true, QString(), nullptr);
    dbConnection second(false, QString(), nullptr);
    dbConnection third(false, QString(), nullptr);
    // Earlier tests in the same process may have used up numbers, so the first one is read instead
    // of assumed. If the name is "Database7", mid(8) leaves "7", and the next two must be
    // Database8 and Database9.
    const int base = first.connectionName().mid(QString("Database").size()).toInt();
    EXPECT_TRUE(first.connectionName().startsWith("Database"));
    EXPECT_EQ(second.connectionName(), QString("Database%1").arg(base + 1));
    EXPECT_EQ(third.connectionName(), QString("Database%1").arg(base + 2));
    EXPECT_EQ(capture.lines(), QStringList({"dbConnection::dbConnection() created db: " + first.connectionName(),
                                            "dbConnection::dbConnection() created db: " + second.connectionName(),
                                            "dbConnection::dbConnection() created db: " + third.connectionName()}));
    // The prefix goes in front of the usual name and has no count of its own: with a base of 7
    // this worker is FormDatabase10.
    dbConnection prefixed(false, "Form", nullptr);
    EXPECT_EQ(prefixed.connectionName(), QString("FormDatabase%1").arg(base + 3));

    // Before an attempt there is a fixed text instead of an empty one, and openDatabase() answers
    // with an invalid handle that a caller can test.
    EXPECT_EQ(first.lastErrorText(), "Unknown Error");
    EXPECT_FALSE(first.openDatabase().isValid());
    EXPECT_FALSE(first.isRunning());
}

// Follows one good attempt from start() to use by the owner and then by a second thread.
TEST_F(dbConnectionTest, OpensAGoodFileAndHandsTheConnectionToItsOwner)
{
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    useSqlite(connection.mainSettings, goodFile());
    // Created after the worker, so the line about its creation is not captured and the list below
    // holds what the attempt itself logs.
    velk_debugCapture capture;
    connection.start();
    // The attempt goes on after start() has returned, so its results may be looked at only once
    // the worker is idle.
    ASSERT_TRUE(waitForIdle(connection));

    // The name between the brackets is empty because reserveSettings was left untouched.
    EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<>"}));
    QSqlDatabase database = connection.openDatabase();
    ASSERT_TRUE(database.isOpen());
    EXPECT_EQ(connection.driverName(), "QSQLITE");
    // A successful attempt replaces the initial "Unknown Error", while the sink hears of failures
    // only and stays empty.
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
    // By default SQLite's own lower() changes ASCII letters only and would give "СТУДИЯ cafÉ", so
    // this result shows that the connection has a function that knows Unicode.
    EXPECT_EQ(create.value(0).toString().toStdString(), "студия café");
    // Ends the SELECT, so that no statement is still reading the file when the other thread starts
    // its own.
    create.finish();
    database = QSqlDatabase();

    // Another thread borrows it under the access lock.
    int value = 0;
    // The lock is taken before the handle is fetched. A replacement waits for the same lock, so it
    // cannot remove the connection between the fetch and the query.
    std::thread borrower([&connection, &value] {
        connection.lockDatabase();
        QSqlDatabase borrowed = connection.openDatabase();
        QSqlQuery query(borrowed);
        if (query.exec("SELECT v FROM t") && query.next())
            value = query.value(0).toInt();
        connection.unlockDatabase();
    });
    // The join also makes the plain int readable here without a lock, as the other thread has
    // finished writing it.
    borrower.join();
    EXPECT_EQ(value, 42);
}

// A panel opened and closed again and again leaves no connection behind.
TEST_F(dbConnectionTest, DeletingTheWorkerClosesAndRemovesItsConnection)
{
    QStringList names;
    for (int round = 0; round < 3; ++round) {
        auto connection = std::make_unique<dbConnection>(true, QString(), nullptr);
        useSqlite(connection->mainSettings, goodFile());
        connection->start();
        ASSERT_TRUE(waitForIdle(*connection));
        // The handle is a temporary that dies with this statement, so nothing in the test holds
        // the connection when the worker is deleted.
        ASSERT_TRUE(connection->openDatabase().isOpen());
        names.append(connection->connectionName());
        // Catches the warning Qt prints when a connection is removed while a handle or query still
        // refers to it.
        velk_debugCapture capture;
        connection.reset();
        EXPECT_FALSE(QSqlDatabase::contains(names.last()));
        EXPECT_TRUE(capture.lines().filter("still in use").isEmpty()) << capture.lines().join('\n').toStdString();
    }
    // removeDuplicates() returns how many entries it dropped, so 0 means that the three workers
    // had three different names.
    EXPECT_EQ(names.removeDuplicates(), 0);

    // A worker that never connected has nothing to remove.
    auto idle = std::make_unique<dbConnection>(true, QString(), nullptr);
    // Copied first, because the worker can no longer be asked after reset().
    const QString name = idle->connectionName();
    idle.reset();
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

// Covers the order of a replacement: the owner is told, openDatabase() stops giving out the old
// connection, the attempt waits for the lock, and then the old connection is removed and the new
// one opened.
TEST_F(dbConnectionTest, ReplacingTellsTheOwnerFirstAndWaitsForTheAccessLock)
{
    dbConnection connection(false, QString(), nullptr);
    const QString name = connection.connectionName();
    useSqlite(connection.mainSettings, goodFile());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    ASSERT_TRUE(connection.openDatabase().isOpen());

    // The owner has run a query on the connection, as a model or a view would, and must let go of
    // it when told. A query kept longer would make Qt warn at the removal.
    connectionOwner owner(connection);
    ASSERT_TRUE(owner.ranQuery());

    velk_debugCapture capture;
    // Held by this very thread across start(). That start() returns at all shows that the wait for
    // the lock takes place on the worker's thread.
    connection.lockDatabase();
    connection.start();
    // Told on this thread, within start(), before the attempt began.
    EXPECT_EQ(owner.told(), 1);
    EXPECT_TRUE(owner.toldFirst());
    EXPECT_FALSE(owner.holdsQuery());
    // Not handed out any more; removed only once the lock is free.
    QTest::qWait(200);
    EXPECT_TRUE(connection.isRunning());
    // The two checks differ on purpose: the worker has stopped handing the connection out, but it
    // is still registered, so a borrower holding the lock can finish its work.
    EXPECT_FALSE(connection.openDatabase().isValid());
    EXPECT_TRUE(QSqlDatabase::contains(name));
    connection.unlockDatabase();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_TRUE(connection.openDatabase().isOpen());
    // Nothing held the old connection when it went.
    EXPECT_TRUE(capture.lines().filter("still in use").isEmpty()) << capture.lines().join("\n").toStdString();

    // An attempt after a failed one has nothing to replace.
    connection.mainSettings.databaseName = missingFile();
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    // The first of these two attempts replaces the connection that was open, which raises the
    // count from 1 to 2. It fails and leaves none, so the second attempt has nobody to tell and
    // the count stays at 2.
    EXPECT_EQ(owner.told(), 2);
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_EQ(owner.told(), 2);
}

// A driver may report its connection closed once its server has gone (the
// PostgreSQL driver does); models and queries of it still live, and hear of
// the replacement all the same.
TEST_F(dbConnectionTest, AConnectionThatReadsAsClosedStillTellsItsOwner)
{
    dbConnection connection(false, QString(), nullptr);
    useSqlite(connection.mainSettings, goodFile());
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    connectionOwner owner(connection);
    ASSERT_TRUE(owner.ranQuery());
    // Copies of a QSqlDatabase share one driver, so closing this copy closes the connection for
    // the worker as well. The copy is then dropped, or it would itself keep the connection in use
    // during the replacement.
    QSqlDatabase database = connection.openDatabase();
    database.close();
    database = QSqlDatabase();
    // openDatabase() gives out open connections only, so the worker cannot rely on this answer to
    // decide whether an owner has to be told.
    EXPECT_FALSE(connection.openDatabase().isValid());

    velk_debugCapture capture;
    connection.start();
    EXPECT_EQ(owner.told(), 1);
    EXPECT_TRUE(owner.toldFirst());
    EXPECT_FALSE(owner.holdsQuery());
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_TRUE(connection.openDatabase().isOpen());
    EXPECT_TRUE(capture.lines().filter("still in use").isEmpty()) << capture.lines().join("\n").toStdString();
}

// Checks how queryFailed() tells a faulty statement, which leaves the connection in use, from a
// connection that is gone.
TEST_F(dbConnectionTest, ABrokenConnectionIsHandedOutNoMoreAndOpensAgain)
{
    dbConnection connection(true, QString(), nullptr);
    useSqlite(connection.mainSettings, goodFile());
    // A reserve that would work is offered, so the last check can show that a lost connection is
    // reopened on the main database and is not taken for a failed attempt.
    useSqlite(connection.reserveSettings, dir.path() + "/reserve.db");
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    QSqlDatabase database = connection.openDatabase();
    ASSERT_TRUE(database.isOpen());

    // An error of the statement leaves the connection as it is: a missing
    // table, and a refused change (which the driver reports as an error of
    // the connection).
    velk_debugCapture refused;
    {
        QSqlQuery query(database);
        ASSERT_FALSE(query.exec("SELECT * FROM no_such_table"));
        // False means that the connection stays in use and the caller has just a failed statement
        // to deal with.
        EXPECT_FALSE(connection.queryFailed(query.lastError()));
        ASSERT_TRUE(query.exec("CREATE TABLE keyed (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"));
        ASSERT_TRUE(query.exec("INSERT INTO keyed VALUES (1, 'one')"));
        // The table holds (1, 'one'). The first change repeats the unique name, the second repeats
        // the primary key, and the third puts NULL in a NOT NULL column.
        for (const char* change : {"INSERT INTO keyed VALUES (2, 'one')", "INSERT INTO keyed VALUES (1, 'two')",
                                   "UPDATE keyed SET name = NULL"}) {
            ASSERT_FALSE(query.exec(change)) << change;
            EXPECT_FALSE(connection.queryFailed(query.lastError())) << change << ": "
                                                                      << query.lastError().text().toStdString();
        }
    }
    EXPECT_TRUE(connection.openDatabase().isOpen());
    EXPECT_TRUE(refused.lines().filter("Connection lost").isEmpty()) << refused.lines().join("\n").toStdString();

    // An error that means the connection is gone: a broken connection
    // stays open to Qt, but the worker hands it out no more.
    velk_debugCapture capture;
    // Built by hand, since the file itself is in order. The type is the one a refused change may
    // also carry, so it is the code that has to tell the two apart.
    const QSqlError gone("QSQLITE: Unable to fetch row", "disk I/O error", QSqlError::ConnectionError, "10");
    EXPECT_TRUE(connection.queryFailed(gone));
    // queryFailed() does not close the connection; copies already given out still read as open,
    // and just openDatabase() changes its answer.
    EXPECT_TRUE(database.isOpen());
    EXPECT_FALSE(connection.openDatabase().isValid());
    EXPECT_EQ(capture.lines(), QStringList({"dbConnection::queryFailed() - Connection lost. database "
                                            + connection.connectionName() + ", error '" + gone.text() + "'"}));
    // Several queries may fail on the same broken connection. Each caller gets the same answer,
    // but the log keeps one line.
    EXPECT_TRUE(connection.queryFailed(gone)); // told once is enough
    EXPECT_EQ(capture.lines().size(), 1);
    // The next cycle removes the old connection, so this copy has to go first.
    database = QSqlDatabase();

    // The owner's next cycle opens it again, on the same database.
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(connection.usingReserve());
}

// Checks what a failed open tells the user, the log and the caller, and that the password is in
// none of the log lines.
TEST_F(dbConnectionTest, FilesThatCannotBeOpened)
{
    QFile plain(dir.path() + "/plain-file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Three ways to fail: a folder that does not exist, a plain file used as a folder, and a
    // folder where the file should be.
    for (const QString& file : {missingFile(), plain.fileName() + "/log.db", dir.path()}) {
        messageRecorder sink;
        dbConnection connection(false, QString(), &sink);
        useSqlite(connection.mainSettings, file);
        // SQLite has no use for a password; it is set so that the search through the log below has
        // something to find.
        connection.mainSettings.password = "sEcret-Pw";
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));

        EXPECT_FALSE(connection.openDatabase().isValid()) << file.toStdString();
        // The short general text is kept by the worker, while the detailed one goes to the sink
        // and, word for word, into the log line built below.
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
        // Fatal, because messages()[0] would be out of range on an empty list.
        ASSERT_EQ(sink.messages().size(), 1);
        const QString failure = "dbConnection::run() - Connection failed. database " + connection.connectionName()
            + ", error '" + sink.messages()[0] + "'";
        EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<>", failure}));
        for (const QString& line : capture.lines())
            EXPECT_FALSE(line.contains("sEcret-Pw"));
    }
}

// A driver Qt does not offer counts as a failed attempt like any other: it is reported, and the
// next attempt uses the reserve.
TEST_F(dbConnectionTest, AnUnavailableDriverFailsTheAttemptAndFailsOver)
{
    // An unknown name, an empty one, and a known one in the wrong case, which shows that driver
    // names are compared exactly.
    for (const char* driver : {"QNOSUCHDRIVER", "", "qsqlite"}) {
        SCOPED_TRACE(driver);
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        connection.mainSettings.enabled = true;
        connection.mainSettings.driver = driver;
        connection.mainSettings.databaseName = "x";
        useSqlite(connection.reserveSettings, goodFile());
        velk_debugCapture capture;
        int starts = 0;
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        // The first start fails on the main settings and switches, the second opens the reserve.
        EXPECT_EQ(starts, 2);
        EXPECT_TRUE(connection.usingReserve());
        ASSERT_EQ(sink.messages().size(), 1);
        const QString message = sink.messages()[0];
        // The name is quoted as it was given, so the empty one reads: The SQL driver "" is not
        // available.
        EXPECT_TRUE(message.startsWith(QString("The SQL driver \"%1\" is not available; available are ").arg(driver)))
            << message.toStdString();
        EXPECT_TRUE(message.contains("QSQLITE"));
        const QString name = connection.connectionName();
        EXPECT_EQ(capture.lines().mid(1, 3),
                  QStringList({"dbConnection::run() - Can't find database " + name + " to start",
                               "dbConnection::run() - Connection failed. database " + name + ", error '" + message + "'",
                               "dbConnection::run() - Switch to reserve database"}));
    }

    // Without a reserve the owner gives up after three attempts.
    dbConnection connection(false, QString(), nullptr);
    connection.mainSettings.enabled = true;
    connection.mainSettings.driver = "QNOSUCHDRIVER";
    velk_debugCapture capture;
    int starts = 0;
    EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::GiveUp);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(count(capture, "dbConnection::run() - Connection failed. database " + connection.connectionName()), 3);
    // The text is still the one from before the first attempt. A driver that is present but cannot
    // connect gives "SQL Connection error" instead.
    EXPECT_EQ(connection.lastErrorText(), "Unknown Error");
    EXPECT_EQ(connection.driverName(), "QNOSUCHDRIVER");
    // An attempt that finds no driver leaves no entry in Qt's registry.
    EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
}

// A PostgreSQL main host that accepts and never answers is given up at the
// connect time-out, and the reserve takes over.
TEST_F(dbConnectionTest, ASilentPostgreSqlMainFailsOverWithinItsConnectTimeout)
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "no PostgreSQL driver";
    silentServer silent;
    ASSERT_GT(silent.port(), 0);
    messageRecorder sink;
    dbConnection connection(true, QString(), &sink);
    connection.mainSettings.enabled = true;
    connection.mainSettings.driver = "QPSQL";
    connection.mainSettings.databaseName = "log";
    connection.mainSettings.userName = "user";
    connection.mainSettings.password = "pw";
    // The port travels inside the host name, as host:port; the settings used here have no field of
    // their own for it.
    connection.mainSettings.hostName = QString("127.0.0.1:%1").arg(silent.port());
    // In seconds; the time limits checked at the end are chosen around this value.
    connection.mainSettings.connectTimeout = 2;
    useSqlite(connection.reserveSettings, goodFile());
    // Watches this thread while the attempt hangs on the worker's. A longest gap below 1500 ms,
    // with an attempt of about 2000 ms, shows that the wait does not block the caller's event
    // loop.
    guiTimerWatch watch;
    velk_debugCapture capture;
    QElapsedTimer failover;
    failover.start();
    int starts = 0;
    ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
    // Read at once, so that the checks that follow do not count towards the time.
    const qint64 failoverMs = failover.elapsed();
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(connection.usingReserve());
    EXPECT_EQ(count(capture, "dbConnection::run() - Switch to reserve database"), 1);
    // The connect time-out, not the driver's own patience, ends the attempt.
    EXPECT_GE(failoverMs, 1500);
    EXPECT_LT(failoverMs, 11000);
    EXPECT_LT(watch.longestGapMs(), 1500);
}

// Settings that are wrong in themselves fail the attempt with a message of their own, and failover
// works as after any other failure.
TEST_F(dbConnectionTest, SettingsThatCannotMakeAConnection)
{
    // The last host has its address in brackets, so the colons inside belong to the address and
    // the port follows the bracket. Its port is too large for a 32-bit number, and the message
    // must still quote it as typed.
    const struct
    {
        const char* name;
        const char* driver;
        const char* database;
        const char* host;
        const char* message;
    } cases[] = {
        {"no SQLite file", "QSQLITE", "", "", "The SQLite database name is empty"},
        {"port too high", "QMARIADB", "log", "127.0.0.1:99999",
         "The port in host name \"127.0.0.1:99999\" is out of range (1 to 65535)"},
        {"port zero", "QMYSQL3", "log", "db.example:0",
         "The port in host name \"db.example:0\" is out of range (1 to 65535)"},
        {"port past any number", "QPSQL", "log", "[::1]:123456789012",
         "The port in host name \"[::1]:123456789012\" is out of range (1 to 65535)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Availability is asked under Qt's own name, since Qt does not know a name such as
        // QMYSQL3. Cases whose driver is not installed are passed over.
        if (!QSqlDatabase::isDriverAvailable(dbConnection::qtDriverName(c.driver)))
            continue;
        messageRecorder sink;
        dbConnection connection(true, QString(), &sink);
        connection.mainSettings.enabled = true;
        connection.mainSettings.driver = c.driver;
        connection.mainSettings.databaseName = c.database;
        connection.mainSettings.hostName = c.host;
        useSqlite(connection.reserveSettings, goodFile());
        velk_debugCapture capture;
        int starts = 0;
        ASSERT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        EXPECT_EQ(starts, 2);
        EXPECT_EQ(sink.messages(), QStringList({c.message}));
        EXPECT_EQ(count(capture, "dbConnection::run() - Connection failed. database " + connection.connectionName()
                                     + ", error '" + c.message + "'"),
                  1);
        // The driver was found; this separates bad settings from a missing driver.
        EXPECT_EQ(count(capture, "dbConnection::run() - Can't find database"), 0);
    }

    // SQLite and ODBC take no host, so a stray port text does not matter.
    dbConnection connection(false, QString(), nullptr);
    useSqlite(connection.mainSettings, goodFile());
    // The same host text fails the QMARIADB case above, so the check of the port depends on the
    // driver.
    connection.mainSettings.hostName = "127.0.0.1:99999";
    connection.start();
    ASSERT_TRUE(waitForIdle(connection));
    EXPECT_TRUE(connection.openDatabase().isOpen());
}

// Checks first the option text made for each driver, then that the real drivers accept it.
TEST_F(dbConnectionTest, TimeOutsByDriver)
{
    // The read time-out serves MySQL and MariaDB twice, for reading and for writing, and ODBC as
    // its connection time-out. PostgreSQL gets the connect time-out only, and SQLite gets nothing.
    const struct
    {
        const char* driver;
        const char* options;
    } cases[] = {
        {"QMARIADB", "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"},
        {"QMYSQL3", "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"},
        {"QPSQL7", "connect_timeout=5"},
        {"QODBC3", "SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=30"},
        {"QSQLITE", ""},
    };
    // Taken from fresh settings, so the table also fixes the defaults: 5 for connecting and 30 for
    // reading.
    const dbConnectionSettings defaults;
    for (const auto& c : cases)
        EXPECT_EQ(timeoutOptions(c.driver, defaults.connectTimeout, defaults.readTimeout), c.options) << c.driver;
    // A time-out of 0 leaves its option out altogether instead of writing "=0", and no stray
    // semicolon remains.
    EXPECT_EQ(timeoutOptions("QMARIADB", 0, 7), "MYSQL_OPT_READ_TIMEOUT=7;MYSQL_OPT_WRITE_TIMEOUT=7");
    EXPECT_EQ(timeoutOptions("QODBC", 3, 0), "SQL_ATTR_LOGIN_TIMEOUT=3");

    // Each driver takes its options without a word (an ODBC attempt without
    // a data source fails at once, after the options are set).
    for (const char* driver : {"QODBC3", "QMARIADB", "QPSQL"}) {
        if (!QSqlDatabase::isDriverAvailable(dbConnection::qtDriverName(driver)))
            continue;
        // Listening and closing again yields a port where nobody listens, so a connection is
        // refused quickly instead of hanging. The port has to be read before close().
        silentServer closed;
        const int refusedPort = closed.port();
        closed.close();
        dbConnection connection(false, QString(), nullptr);
        connection.mainSettings.enabled = true;
        connection.mainSettings.driver = driver;
        connection.mainSettings.databaseName = "velk_no_such_source";
        connection.mainSettings.hostName = QString("127.0.0.1:%1").arg(refusedPort);
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        // A driver that does not know an option says so in a warning. Failure to connect is
        // expected here, so the test looks for these two words and not for an empty log.
        for (const QString& line : capture.lines())
            EXPECT_FALSE(line.contains("option", Qt::CaseInsensitive) || line.contains("attribute", Qt::CaseInsensitive))
                << driver << ": " << line.toStdString();
    }
}

// Goes through meansConnectionLost() directly, with errors that would be hard to provoke on real
// servers.
TEST_F(dbConnectionTest, LostConnectionErrorsByDriver)
{
    // The texts are the same in every case, so just the type, the code and the driver can make a
    // difference.
    const auto error = [](QSqlError::ErrorType type, const char* code) {
        return QSqlError("driver text", "database text", type, code);
    };
    const struct
    {
        const char* name;
        // The name as it stands in the settings; old forms such as QPSQL7 must be judged like the
        // current ones.
        const char* driver;
        // SQLite's extended codes keep the basic code in their low byte: 2067 is 8 * 256 + 19 and
        // 1299 is 5 * 256 + 19, so both are the constraint error 19 and leave the connection
        // alone.
        QSqlError error;
        // For statement errors the code decides. An error of type ConnectionError counts as lost
        // when it has no code, but a constraint code outweighs that type. With PostgreSQL a
        // missing code means lost even for a statement error.
        bool lost;
    } cases[] = {
        {"no error", "QMARIADB", QSqlError(), false},
        {"server gone away", "QMARIADB", error(QSqlError::StatementError, "2006"), true},
        {"lost during a query", "QMYSQL3", error(QSqlError::StatementError, "2013"), true},
        {"lost, extended", "QMYSQL", error(QSqlError::StatementError, "2055"), true},
        {"server shutting down", "QMARIADB", error(QSqlError::StatementError, "1053"), true},
        {"connection killed", "QMARIADB", error(QSqlError::StatementError, "1927"), true},
        {"closed for inactivity", "QMARIADB", error(QSqlError::StatementError, "4031"), true},
        {"syntax error", "QMARIADB", error(QSqlError::StatementError, "1064"), false},
        {"no such table", "QMARIADB", error(QSqlError::StatementError, "1146"), false},
        {"no connection at all", "QMARIADB", error(QSqlError::ConnectionError, ""), true},
        {"PostgreSQL connection failure", "QPSQL", error(QSqlError::StatementError, "08006"), true},
        {"PostgreSQL admin shutdown", "QPSQL7", error(QSqlError::StatementError, "57P01"), true},
        {"PostgreSQL error of libpq", "QPSQL", error(QSqlError::StatementError, ""), true},
        {"PostgreSQL syntax error", "QPSQL", error(QSqlError::StatementError, "42601"), false},
        {"ODBC over MariaDB, lost", "QODBC3", error(QSqlError::StatementError, "2013"), true},
        {"ODBC, other error", "QODBC", error(QSqlError::StatementError, "102"), false},
        {"SQLite busy", "QSQLITE", error(QSqlError::StatementError, "5"), false},
        {"SQLite, no connection", "QSQLITE", error(QSqlError::ConnectionError, ""), true},
        // A refused change is the statement's fault, whatever type the driver gives it.
        {"SQLite constraint, as the driver reports a step", "QSQLITE", error(QSqlError::ConnectionError, "19"), false},
        {"SQLite unique, extended code", "QSQLITE", error(QSqlError::ConnectionError, "2067"), false},
        {"SQLite not null, extended code", "QSQLITE", error(QSqlError::StatementError, "1299"), false},
        {"SQLite I/O error", "QSQLITE", error(QSqlError::ConnectionError, "10"), true},
        {"MariaDB duplicate key", "QMARIADB", error(QSqlError::ConnectionError, "1062"), false},
        {"MariaDB check failed", "QMYSQL", error(QSqlError::StatementError, "4025"), false},
        {"PostgreSQL unique violation", "QPSQL", error(QSqlError::StatementError, "23505"), false},
        {"PostgreSQL not null, as a connection error", "QPSQL7", error(QSqlError::ConnectionError, "23502"), false},
        {"ODBC integrity constraint", "QODBC3", error(QSqlError::ConnectionError, "23000"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meansConnectionLost(c.error, c.driver), c.lost) << c.name;
}

// Checks the mapping of old names by itself and then through a real attempt.
TEST_F(dbConnectionTest, LegacyDriverNames)
{
    EXPECT_EQ(dbConnection::qtDriverName("QODBC3"), "QODBC");
    EXPECT_EQ(dbConnection::qtDriverName("QMYSQL3"), "QMYSQL");
    EXPECT_EQ(dbConnection::qtDriverName("QPSQL7"), "QPSQL");
    EXPECT_EQ(dbConnection::qtDriverName("QSQLITE"), "QSQLITE");
    // Only the exact spelling is mapped; another case comes back unchanged.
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
        // The mapping is used for the attempt alone; the worker goes on reporting the configured
        // name.
        EXPECT_EQ(connection.driverName(), QString(legacy));
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error") << legacy;
    }
}

// Each block sets up its own worker and checks when an attempt that fails, or is left out, changes
// the database used by the next one.
TEST_F(dbConnectionTest, FailoverRules)
{
    // Main disabled: the first start switches without trying the main
    // database, the second connects to the reserve.
    {
        dbConnection connection(true, QString(), nullptr);
        // The main file could not be opened anyway, so an attempt on it would show up as a failure
        // line in the exact list below.
        useSqlite(connection.mainSettings, missingFile(), false);
        useSqlite(connection.reserveSettings, goodFile());
        velk_debugCapture capture;
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_EQ(capture.lines(), QStringList({"dbConnection::run() database_reserve=<" + goodFile() + ">",
                                                "dbConnection::run() - Switch to reserve database"}));
        // The switch takes effect at the end of the first start, before the reserve has been
        // tried, and currentDatabaseName() follows it.
        EXPECT_TRUE(connection.usingReserve());
        EXPECT_EQ(connection.currentDatabaseName(), goodFile());
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_TRUE(connection.openDatabase().isOpen());
        EXPECT_TRUE(connection.usingReserve());

        // On the reserve with the main database disabled, a failure stays there.
        connection.reserveSettings.databaseName = missingFile();
        // Drops the switch logged earlier, so that the count of 0 speaks for the next attempt
        // alone.
        capture.clear();
        connection.start();
        ASSERT_TRUE(waitForIdle(connection));
        EXPECT_EQ(count(capture, "dbConnection::run() - Switch"), 0);
        EXPECT_TRUE(connection.usingReserve());
    }
    // No reserve name, or no failover allowed: only the main database.
    for (const bool allowReserve : {true, false}) {
        // One round allows failover but names no reserve, the other names a good reserve but does
        // not allow failover. Either is enough to keep the three attempts on the main database.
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
        // A plain file used as a folder gives the reserve a path that fails as well.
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
        // Attempt 1 fails on main and switches to reserve, attempt 2 fails there and switches
        // back, attempt 3 fails on main and switches again. The cycle gives up after that third
        // switch, which leaves the reserve selected for the next one.
        EXPECT_EQ(switches, QStringList({"dbConnection::run() - Switch to reserve database",
                                         "dbConnection::run() - Switch to main database",
                                         "dbConnection::run() - Switch to reserve database"}));
        EXPECT_EQ(sink.messages().size(), 3);
        EXPECT_EQ(connection.lastErrorText(), "SQL Connection error");
        // The next cycle starts on the reserve and opens it once it works.
        connection.reserveSettings.databaseName = goodFile();
        // The counter still holds 3 from the cycle before; the result of 1 shows that runCycle()
        // counts afresh.
        EXPECT_EQ(runCycle(connection, &starts), dbConnectionCycle::Open);
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(connection.usingReserve());
    }
}

// Changing a setting has no effect by itself. The test writes to the settings while the worker is
// idle, and the next start() reads them.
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
        // A plain pointer, because the moment of the delete is part of what is tested.
        auto* connection = new dbConnection(false, QString(), nullptr);
        names << connection->connectionName();
        useSqlite(connection->mainSettings, goodFile());
        connection->start();
        // The delay sweeps the length of an open in steps of 7 microseconds: round 1 waits 7,
        // round 128 waits 896, and round 129 starts over at 903 % 900 = 3. No delay occurs twice
        // in the 300 rounds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 7 % 900);
        // Yields in a loop, since a sleep is too coarse for a few microseconds.
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // The teardown sequence, used in the same order by the tests below.
        connection->terminate();
        connection->wait();
        delete connection;
    }
    for (const QString& name : names) {
        // An abandoned attempt may end after its worker has been deleted, so the state is polled
        // until it settles. The false keeps the lookup from opening the connection itself, which
        // would hide a half-finished one.
        ASSERT_TRUE(QTest::qWaitFor([&name] {
            return !QSqlDatabase::contains(name) || QSqlDatabase::database(name, false).isOpen();
        }, 20000)) << name.toStdString();
        // Removes a connection that was kept; for a name no longer registered the call does
        // nothing.
        QSqlDatabase::removeDatabase(name);
    }
}

// Deletes a worker whose attempt is blocked inside the driver, and follows what becomes of that
// attempt afterwards.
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
    // With MySQL the server speaks first, so a client connected to a silent server waits for the
    // greeting.
    connection->mainSettings.driver = "QMYSQL";
    connection->mainSettings.databaseName = "log";
    connection->mainSettings.userName = "user";
    connection->mainSettings.password = "pw";
    connection->mainSettings.hostName = QString("127.0.0.1:%1").arg(server.port());
    connection->start();
    // The attempt is stuck waiting for the server's greeting.
    QTest::qWait(300);
    // Fatal, because the rest proves nothing if the attempt has already ended.
    ASSERT_TRUE(connection->isRunning());
    EXPECT_TRUE(QSqlDatabase::contains(name));

    // Starts after the attempt's first line has been logged. The lines about an outcome begin with
    // "dbConnection::run() - ", and an abandoned attempt must add none of them, nor send a message
    // to the sink.
    velk_debugCapture capture;
    connection->terminate();
    connection->wait();
    delete connection;
    EXPECT_TRUE(sink.messages().isEmpty());
    EXPECT_TRUE(capture.lines().filter("dbConnection::run() - ").isEmpty());

    // When the server finally goes away, the abandoned attempt removes its
    // connection by itself.
    server.close();
    // A generous upper limit; the wait ends as soon as the name has gone.
    EXPECT_TRUE(QTest::qWaitFor([&name] { return !QSqlDatabase::contains(name); }, 120000));
}

// Here the attempt is held up by the access lock and not by a driver, and the teardown must end it
// just the same.
TEST_F(dbConnectionTest, TeardownDoesNotWaitForTheAccessLock)
{
    auto* connection = new dbConnection(false, QString(), nullptr);
    const QString name = connection->connectionName();
    useSqlite(connection->mainSettings, goodFile());
    connection->start();
    ASSERT_TRUE(waitForIdle(*connection));

    // A borrower that never lets go: the next attempt waits for it.
    connection->lockDatabase();
    connection->start();
    QTest::qWait(100);
    ASSERT_TRUE(connection->isRunning());
    QElapsedTimer teardown;
    teardown.start();
    connection->terminate();
    connection->wait();
    delete connection;
    EXPECT_LT(teardown.elapsed(), 1000);
    // The attempt gave up before it touched the connection.
    EXPECT_TRUE(QSqlDatabase::contains(name));
    QSqlDatabase::removeDatabase(name);
}

// The abandoned attempt's driver gives up just as the process ends: the
// opener must not clean up in a connection registry that is being destroyed.
TEST_F(dbConnectionTest, ProcessCanEndJustAsAnAbandonedAttemptGivesUp)
{
    if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
        GTEST_SKIP() << "no MySQL driver";
    // This style starts the test program anew for the child instead of just forking. A fork copies
    // the calling thread alone, which is unreliable once other threads have run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    // The child inherits the environment, so this has to be set before EXPECT_EXIT. The option is
    // appended to keep those already there, and the old value is put back at the end.
    qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
    // Whether the driver gives up during the process's end is a matter of timing, so the test
    // tries several times.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Passes if the child exits with code 0 after printing the text; a crash while it ends
        // would change the exit status. std::exit() runs the destructors of static objects, and
        // the attempt must cope with that.
        EXPECT_EXIT(
            {
                silentServer server;
                dbConnection* connection = new dbConnection(false, QString(), nullptr);
                connection->mainSettings.enabled = true;
                connection->mainSettings.driver = "QMYSQL";
                connection->mainSettings.hostName = QString("127.0.0.1:%1").arg(server.port());
                connection->start();
                QTest::qWait(200);
                connection->terminate();
                connection->wait();
                delete connection;
                // The driver's wait for the greeting ends now, while the process ends.
                server.close();
                std::fprintf(stderr, "torn down\n");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "torn down");
    }
    qputenv("ASAN_OPTIONS", asanOptions);
}

// The counterpart of the test above: here the driver is still waiting when the process ends.
TEST_F(dbConnectionTest, ProcessCanEndWhileAnAbandonedAttemptHangs)
{
    if (!QSqlDatabase::isDriverAvailable("QMYSQL"))
        GTEST_SKIP() << "no MySQL driver";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abandoned attempt keeps the driver's memory until the process ends;
    // that is the point, so the child does not count it as a leak.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
    // The child does not close its server, and std::exit() does not destroy local objects, so the
    // attempt stays blocked right up to the end. The exit must neither wait for it nor crash.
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
