// The log control's query thread on a real SQLite log: one thread serves
// every query of its control, one after another, with the debug lines of
// each run, a failed query between good ones, and teardown at any point.
#include "chronicle_getData.h"
#include "connectionHelpers.h"
#include "dbConnection.h"
#include "velk_debugCapture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a log of 50 rows in a file of its own and an idle connection to it. The messages
// go to a recorder, so a test can tell a silent run from one that reported an error.
class queryThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        {
            // The rows are written through a separate connection in an inner block, so that its
            // query and handle are gone before the connection is removed by name.
            QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "queryThreadWriter");
            writer.setDatabaseName(file());
            ASSERT_TRUE(writer.open());
            QSqlQuery query(writer);
            ASSERT_TRUE(query.exec("CREATE TABLE historical_log (date_time TEXT, mSec INTEGER, level INTEGER, "
                                   "state INTEGER, device_name TEXT, process_id TEXT, text TEXT, usergroup TEXT)"));
            // One transaction for the 50 inserts, which saves SQLite a commit to disk for each
            // row.
            writer.transaction();
            for (int i = 0; i < 50; ++i) {
                // Row 7, for example, gets 08:07:00, 70 ms, level 1 + 7 % 5 = 3, device DEV_1 and
                // the text "row 7". The minute is padded to two digits because the dates are
                // stored as text and sorted as such: "08:7:00" would come after "08:49:00".
                ASSERT_TRUE(query.exec(QString("INSERT INTO historical_log VALUES ('2024-03-07 08:%1:00', %2, %3, "
                                               "0, 'DEV_%4', 'proc', 'row %5', 'MCR')")
                                           .arg(i, 2, 10, QLatin1Char('0'))
                                           .arg(i * 10)
                                           .arg(1 + i % 5)
                                           .arg(i % 3)
                                           .arg(i)));
            }
            writer.commit();
            writer.close();
        }
        QSqlDatabase::removeDatabase("queryThreadWriter");
        m_connection = std::make_unique<dbConnection>(false, QString(), &m_messages);
        m_connection->mainSettings.enabled = true;
        m_connection->mainSettings.driver = "QSQLITE";
        m_connection->mainSettings.databaseName = file();
        m_connection->start();
        // The settings have to be in place before start(), and the worker must be done before a
        // test opens the database through it.
        ASSERT_TRUE(waitForIdle(*m_connection));
        ASSERT_TRUE(m_connection->openDatabase().isValid());
    }

    QString file() const { return m_dir.filePath("log.sqlite"); }

    // The load as the log control words it for SQLite. The text is the seventh column, so the
    // tests read it as column 6.
    static QString newest(int rows)
    {
        return QString("SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,log.process_id,log.text,"
                       "log.usergroup FROM historical_log log WHERE log.text!='' ORDER BY log.date_time desc, "
                       "mSec desc LIMIT 0,%1;")
            .arg(rows);
    }

    // Members are destroyed in reverse order: the connection goes first, then the recorder it
    // points to, then the folder with the file it had open.
    QTemporaryDir m_dir;
    messageRecorder m_messages;
    std::unique_ptr<dbConnection> m_connection;
};

TEST_F(queryThreadTest, ServesOneQueryAfterAnother)
{
    velk_debugCapture debug;
    // The constructor starts the first run itself, so wait() is enough to have the rows. The 20 is
    // the most rows this thread will keep, whatever a later query asks for.
    chronicle_getData thread(newest(5), m_connection.get(), 20, &m_messages, false);
    thread.wait();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.readCount(), 5);
    EXPECT_EQ(thread.rowValue(0, 6).toString(), "row 49");
    EXPECT_TRUE(debug.contains("chronicle_getData::chronicle_getData()"));
    EXPECT_TRUE(debug.contains("chronicle_getData::run() END read entries:5"));

    // The row counts follow from the data: 40 requested rows are cut to the thread's 20, and DEV_1
    // has the rows with i % 3 == 1, that is 1, 4, up to 49, which makes 17. For "oldest first" the
    // replacement turns both sort terms round.
    struct
    {
        const char* name;
        QString query;
        int rows;
        const char* firstText;
    } const runs[] = {
        {"fewer rows", newest(3), 3, "row 49"},
        {"more rows than the limit the thread was made with", newest(40), 20, "row 49"},
        {"no rows", newest(50).replace("WHERE log.text!=''", "WHERE log.text='none'"), 0, nullptr},
        {"another device", newest(50).replace("WHERE", "WHERE log.device_name='DEV_1' AND"), 17, "row 49"},
        {"oldest first", newest(2).replace(" desc", " asc"), 2, "row 0"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // Cleared before the query is given, so the lines counted below belong to this run alone.
        debug.clear();
        thread.newQuery(run.query);
        thread.wait();
        EXPECT_FALSE(thread.isRunning());
        EXPECT_EQ(thread.queryText(), run.query);
        EXPECT_EQ(thread.readCount(), run.rows);
        // The case without rows has no first text, and there is no row 0 to read.
        if (run.firstText) {
            EXPECT_EQ(thread.rowValue(0, 6).toString(), run.firstText);
        }
        EXPECT_TRUE(debug.contains("chronicle_getData::newQuery(QString query)"));
        EXPECT_EQ(debug.count("chronicle_getData::run()"), 1);
        EXPECT_TRUE(debug.contains(QString("chronicle_getData::run() END read entries:%1").arg(run.rows)));
        EXPECT_TRUE(debug.contains("chronicle_getData::newQuery(QString query) END"));
        EXPECT_FALSE(debug.contains("chronicle_getData::newQuery(QString query) query is already running, do nothing"));
    }
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

TEST_F(queryThreadTest, AFailedQueryBetweenGoodOnes)
{
    chronicle_getData thread(newest(4), m_connection.get(), 2000, &m_messages, false);
    thread.wait();
    ASSERT_EQ(thread.readCount(), 4);

    thread.newQuery("SELECT date_time FROM nowhere");
    thread.wait();
    // The four rows of the first run must not remain after a failure, or they would pass for the
    // result of the new query.
    EXPECT_EQ(thread.readCount(), 0);
    // The failure reaches the messages as one entry, the database's own words followed by the
    // driver's.
    EXPECT_EQ(m_messages.messages(), QStringList{"no such table: nowhere Unable to execute statement"});

    thread.newQuery(newest(7));
    thread.wait();
    EXPECT_EQ(thread.readCount(), 7);
    // Seven rows counted down from row 49 end at 49 - 6 = 43.
    EXPECT_EQ(thread.rowValue(6, 6).toString(), "row 43");
    // Still the one message from the failed query; the good run after it adds none.
    EXPECT_EQ(m_messages.messages().size(), 1);
}

// The owner's teardown (abort, wait, delete) ends the thread whether it is
// idle, has just been given a query, or never had a connection.
TEST_F(queryThreadTest, GoesAtAnyPoint)
{
    struct
    {
        const char* name;
        bool withConnection;
        bool queryAgain;
    } const cases[] = {
        {"idle after its run", true, false},
        {"just given the next query", true, true},
        {"without a connection", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velk_debugCapture debug;
        auto thread = std::make_unique<chronicle_getData>(newest(10), c.withConnection ? m_connection.get() : nullptr,
                                                          2000, &m_messages, false);
        // Given straight after construction, when the first run may not have ended yet. The new
        // query must neither be lost nor upset that run.
        if (c.queryAgain)
            thread->newQuery(newest(30));
        // The abort is asked for first so that the wait is short, and the object is deleted only
        // after the thread has ended, since a QThread must not be destroyed while it runs.
        thread->requestAbort();
        thread->wait();
        EXPECT_FALSE(thread->isRunning());
        thread.reset();
        EXPECT_TRUE(debug.contains("chronicle_getData::~chronicle_getData()"));
        // A query that was accepted still gets its run, even with the abort following at once, so
        // two run lines are expected with a second query and one without.
        EXPECT_GE(debug.count("chronicle_getData::run()"), c.queryAgain ? 2 : 1);
    }
}

// A run waits for a database that another connection holds locked; it is
// running until the lock goes, and then reads the rows.
TEST_F(queryThreadTest, RunningUntilTheRowsAreIn)
{
    chronicle_getData thread(newest(3), m_connection.get(), 2000, &m_messages, false);
    // The first run has to be over before the lock is taken, so that the next query is the one
    // that meets it.
    thread.wait();
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "queryThreadLocker");
        locker.setDatabaseName(file());
        ASSERT_TRUE(locker.open());
        // An exclusive transaction keeps other connections from reading this database, so the run
        // cannot finish early and the check of isRunning() does not depend on timing.
        ASSERT_TRUE(QSqlQuery(locker).exec("BEGIN EXCLUSIVE"));
        thread.newQuery(newest(8));
        EXPECT_TRUE(thread.isRunning());
        // Ends the lock while the run is still waiting for it. The eight rows and the empty
        // message list below show that the wait was not reported as an error.
        ASSERT_TRUE(QSqlQuery(locker).exec("COMMIT"));
        locker.close();
    }
    QSqlDatabase::removeDatabase("queryThreadLocker");
    thread.wait();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.readCount(), 8);
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

} // namespace
