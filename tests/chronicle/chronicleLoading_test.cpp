// Loading the log control from a real SQLite log database: the chain of
// timers, the status entries, the rows that become entries, and what goes
// wrong on the way.
#include "chronicleFixture.h"
#include "pdfPages.h"
#include "sqlLogTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include <dlfcn.h>

namespace {

// A log database file and the rows it holds.
class logFile
{
public:
    logFile()
        : m_file(m_dir.filePath("log.sqlite"))
    {
    }
    // Does nothing when write() has already removed the connection, since removing an unknown name
    // is harmless.
    ~logFile() { QSqlDatabase::removeDatabase(m_writer); }

    QString path() const { return m_file; }

    bool write(const QList<logRow>& rows)
    {
        QString error;
        bool ok;
        {
            // The handle lives in a block of its own: Qt warns that a connection is still in use
            // if removeDatabase is called while a QSqlDatabase for it exists.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", m_writer);
            database.setDatabaseName(m_file);
            ok = database.open() && createLogTables(database, rows, &error);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_writer);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // Holds an exclusive lock until release(): readers wait.
    bool lock()
    {
        // Kept as a member, because the transaction, and with it the lock, lasts only as long as
        // this connection stays open.
        m_locker = QSqlDatabase::addDatabase("QSQLITE", m_writer + "lock");
        m_locker.setDatabaseName(m_file);
        return m_locker.open() && QSqlQuery(m_locker).exec("BEGIN EXCLUSIVE");
    }
    void release()
    {
        QSqlQuery(m_locker).exec("COMMIT");
        m_locker.close();
        // Assigning an empty handle lets go of the connection before its name is removed, for the
        // same reason as the inner block in write().
        m_locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_writer + "lock");
    }

private:
    // Declared before m_file, whose path is built from it. The folder and the database in it are
    // deleted with this object, so it has to outlive the controls' loading.
    QTemporaryDir m_dir;
    QString m_file;
    // The same name in every logFile. Two files in one test get along because write() gives the
    // name back before it returns; two held locks at a time would collide.
    QString m_writer = QStringLiteral("logFileWriter");
    QSqlDatabase m_locker;
};

// Rows one minute apart, oldest first: "row 0" ... in groups and devices that repeat.
QList<logRow> minuteRows(int count, const QDateTime& first = QDateTime(QDate(2024, 3, 7), QTime(8, 0)))
{
    QList<logRow> rows;
    for (int i = 0; i < count; ++i) {
        // The remainders make the columns repeat at different rates, so a filter on one picks rows
        // that differ in the others. Row 7, for example, is 08:07 with level 3, state 0, DEV_1,
        // proc_3 and group_1.
        logRow row{i + 1, first.addSecs(60 * i), 1 + i % 5, i % 7, QString("DEV_%1").arg(i % 3),
                   QString("proc_%1").arg(i % 4), QString("group_%1").arg(i % 2), QString("row %1").arg(i)};
        // Spreads the milliseconds without leaving 0 to 999: row 27 gets 999 and row 28 gets 1036
        // - 1000 = 36.
        row.msec = (i * 37) % 1000;
        rows.append(row);
    }
    return rows;
}

// Writes a row in the layout of "Log.All", process before device, so that it can be compared with
// an entry's text and also be given to a control as a live report.
QString shown(const logRow& row)
{
    return QStringList{row.dateTime.toString("yyyy-MM-dd hh:mm:ss"), QString::number(row.msec), row.process,
                       row.device, row.group, QString::number(row.level), QString::number(row.state), row.text}
        .join(',');
}

class chronicleLoadingTest : public chronicleTest
{
protected:
    // A control reading `database` with QSQLITE, no reserve; loading starts
    // 100 ms after the last command, as after a host's burst.
    chronicle* reading(const QString& database, const QStringList& more = {})
    {
        chronicle* c = make();
        // The fixture's controls start with their databases off; this switches on the main one.
        // Nothing is loaded until the event loop runs, so a test can still prepare things after
        // this call.
        send(c, "dbEnable=true");
        send(c, "dbDriver=QSQLITE");
        send(c, "Database=" + database);
        for (const QString& command : more)
            send(c, command);
        return c;
    }

    // Runs the event loop for up to 30 seconds, which the load's timers and the answer of the
    // query thread both need.
    static bool waitLoaded(const chronicle* c) { return QTest::qWaitFor([c] { return loaded(c); }, 30000); }

    // Compares whole texts, so "row 1" is not found in "row 10" or in "other row 1".
    static bool hasText(const chronicle* c, const QString& text) { return texts(c).contains(text); }
};

TEST_F(chronicleLoadingTest, LoadsTheNewestRowsWithTheOldestAtTheTop)
{
    logFile file;
    const QList<logRow> rows = minuteRows(30);
    ASSERT_TRUE(file.write(rows));
    velk_debugCapture debug;
    chronicle* c = reading(file.path(), {"MaxShow=10"});
    QStringList sent;
    QObject::connect(c, &chronicle::notify, [&sent](QString& text) { sent.append(text); });
    ASSERT_TRUE(waitLoaded(c));

    QStringList expected;
    // MaxShow=10 leaves rows 20 to 29 of the 30. The query reads them newest first, and the list
    // shows them the other way round.
    for (int i = 20; i < 30; ++i)
        expected.append(shown(rows[i]));
    EXPECT_EQ(entries(c), expected);
    EXPECT_EQ(c->currentItem(), entry(c, 9)) << "following: the newest entry is selected";
    EXPECT_EQ(sent.last(), "button.log=logItemChanged");
    // A load counts as the purge of its day, so the first live report after it does not purge
    // again.
    EXPECT_EQ(chronicleProbe::purgeDate(*c), QDate::currentDate());
    EXPECT_EQ(chronicleProbe::attemptCount(*c), 0);
    ASSERT_TRUE(chronicleProbe::showTooltip()) << "the demo facility turns the filter tooltip on";
    EXPECT_EQ(c->toolTip(), "Groups:\nDevices:");

    EXPECT_TRUE(debug.contains("chronicle_getData::chronicle_getData()"));
    EXPECT_TRUE(debug.contains(
        "chronicle_getData::run() running query SELECT log.date_time,log.mSec,log.level,log.state,log.device_name,"
        "log.process_id,log.text,log.usergroup FROM historical_log log WHERE log.text!='' ORDER BY log.date_time "
        "desc, mSec desc, log.id desc LIMIT 0,10;"));
    EXPECT_TRUE(debug.contains("chronicle_getData::run() END read entries:10"));
    EXPECT_TRUE(debug.contains("chronicle::getLogData() -- get data thread is finished running"));
    EXPECT_TRUE(debug.contains("chronicle::getLogData() -- over data removed"));
    EXPECT_TRUE(debug.contains("chronicle::getLogData() -- END"));

    // A second load reuses the thread and the open connection.
    chronicle_getData* thread = chronicleProbe::queryThread(*c);
    debug.clear();
    // Rows 1, 4, 7 and so on up to 28 have this device. The filter becomes part of a new query,
    // which the existing thread takes over through newQuery().
    send(c, "Filter.Devices.set=DEV_1");
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_EQ(chronicleProbe::queryThread(*c), thread);
    EXPECT_TRUE(debug.contains("chronicle::ReloadLog() db already connected."));
    EXPECT_TRUE(debug.contains("chronicle_getData::newQuery(QString query)"));
    EXPECT_TRUE(debug.contains("chronicle_getData::newQuery(QString query) END"));
    for (int row = 0; row < c->topLevelItemCount(); ++row)
        EXPECT_EQ(entry(c, row)->device(), "DEV_1");
    EXPECT_EQ(c->toolTip(), "Groups:\nDevices:DEV_1");
}

// A connected control that is given another database, by a command or
// through its edit dialog's settings, connects again and shows the new rows.
TEST_F(chronicleLoadingTest, AnotherDatabaseSettingConnectsAgain)
{
    logFile first, second;
    ASSERT_TRUE(first.write(minuteRows(3)));
    QList<logRow> others = minuteRows(4);
    for (logRow& row : others)
        row.text = "other " + row.text;
    ASSERT_TRUE(second.write(others));
    chronicle* c = reading(first.path());
    ASSERT_TRUE(waitLoaded(c));
    ASSERT_TRUE(hasText(c, "row 0"));

    velk_debugCapture debug;
    send(c, "Database=" + second.path());
    // Waiting for loaded() alone could end too early, as it may still hold for the first database
    // before the reload begins. The text of a new row proves that the second file was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(c) && hasText(c, "other row 3"); }, 30000)) << texts(c).join("|").toStdString();
    EXPECT_FALSE(hasText(c, "row 0"));
    // This line would mean that the old connection was kept, and with it the rows of the first
    // file.
    EXPECT_FALSE(debug.contains("chronicle::ReloadLog() db already connected."));
    EXPECT_EQ(chronicleProbe::connection(*c).currentDatabaseName(), second.path());

    // The same setting again keeps the connection.
    debug.clear();
    send(c, "Database=" + second.path());
    // The log line is awaited first because the list still counts as loaded from before; only
    // after it does waitLoaded() speak of the new load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("chronicle::ReloadLog() db already connected."); }, 30000));
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_TRUE(hasText(c, "other row 3"));
}

// A print asked for while the list loads, as a panel's button pressed at
// once asks for it, prints the loaded rows, not the load's progress.
TEST_F(chronicleLoadingTest, APrintWhileTheListLoadsPrintsTheLoadedRows)
{
    logFile file;
    QList<logRow> rows = minuteRows(6);
    for (int i = 0; i < rows.size(); ++i)
        rows[i].text = QString("entry %1").arg(i);
    ASSERT_TRUE(file.write(rows));
    QTemporaryDir folder;
    const QString pdf = folder.filePath("log.pdf");
    for (const QString& print : {QString("PrintAll"), QString("Print=-+2")}) {
        SCOPED_TRACE(print.toStdString());
        // Without this, the file of the first round would satisfy the checks of the second.
        QFile::remove(pdf);
        velk_debugCapture debug;
        chronicle* c = reading(file.path(), {"PrintPdf=" + pdf});
        c->resize(900, 400);
        c->show();
        send(c, print);
        // The command came while the reload was pending, so it is remembered and carried out after
        // the load. A file at this point would hold an empty list or status entries.
        EXPECT_FALSE(QFile::exists(pdf)) << "not before the rows are there";
        EXPECT_TRUE(debug.contains("chronicle::printEntries - the list is loading, printing when it has loaded"));
        // The file may exist before it is complete, so the wait also asks for a page that can be
        // read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pdf) && pdfPages::count(pdf) > 0; }, 30000));
        EXPECT_TRUE(loaded(c));
        // "Print=-+2" yields entries 3 to 5 of 0 to 5: the last one, which is current after a
        // load, and the two before it. That also shows that the range is worked out after the
        // load, when there is a current entry.
        EXPECT_EQ(pdfPages::entryNames(pdfPages::text(pdf)),
                  print == "PrintAll" ? pdfPages::entryNames(0, 5) : pdfPages::entryNames(3, 5))
            << pdfPages::text(pdf).toStdString();
    }
}

TEST_F(chronicleLoadingTest, StatusEntriesShowTheProgressUntilTheRowsArrive)
{
    logFile file;
    ASSERT_TRUE(file.write(minuteRows(5)));
    // The lock holds up the query after the connection is made, which keeps the status entries in
    // view long enough to be checked.
    ASSERT_TRUE(file.lock());
    chronicle* c = reading(file.path());

    const QString attempting = "Attempting to connect to Database '" + file.path() + "' on ''";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts(c).isEmpty(); }, 10000));
    EXPECT_EQ(texts(c).first(), attempting);
    EXPECT_EQ(entry(c, 0)->level(), 2);
    EXPECT_EQ(entry(c, 0)->device(), "Database");
    EXPECT_EQ(entry(c, 0)->state(), 0);
    EXPECT_TRUE(chronicleProbe::statusItems(*c).contains(entry(c, 0)));

    // The query waits for the lock: the first entry says so, again and again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasText(c, "Connected to database, getting data - please wait"); },
                                10000));
    // The first entry is rewritten with the time at its end, while the second keeps the plain
    // text. The count of 2 below shows that repeating the message changes an entry and adds none.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return texts(c).first().startsWith("Connected to database, getting data - please wait - "); }, 10000));
    const QString waiting = texts(c).first();
    EXPECT_TRUE(QTime::fromString(waiting.right(8), "hh:mm:ss").isValid()) << waiting.toStdString();
    EXPECT_EQ(c->topLevelItemCount(), 2);
    EXPECT_EQ(chronicleProbe::statusItems(*c).size(), 2);

    file.release();
    // The status entries make way for the rows: exactly the five rows are left.
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_EQ(c->topLevelItemCount(), 5);
    EXPECT_FALSE(hasText(c, "Connected to database, getting data - please wait"));
}

TEST_F(chronicleLoadingTest, BothDatabasesDisabledSaysSoAndQueriesNothing)
{
    chronicle* c = make();
    send(c, "Database=log.sqlite");
    send(c, "Host=dbhost");
    // The pending reload is stopped and run by hand, so that there is one reload and its entry can
    // be checked at once.
    chronicleProbe::reloadTimer(*c)->stop();
    c->ReloadLog();
    ASSERT_EQ(texts(c), QStringList({"Database 'log.sqlite' on 'dbhost'. Connections disabled."}));
    EXPECT_EQ(entry(c, 0)->level(), 1);
    EXPECT_TRUE(chronicleProbe::statusItems(*c).contains(entry(c, 0)));
    // Long enough for a query that was wrongly started to show itself, either as a thread or as a
    // further entry.
    QTest::qWait(500);
    EXPECT_EQ(chronicleProbe::queryThread(*c), nullptr);
    EXPECT_EQ(c->topLevelItemCount(), 1);
}

TEST_F(chronicleLoadingTest, GivesUpAfterThreeAttempts)
{
    velk_debugCapture debug;
    // SQLite creates a missing file but not a missing folder, so every attempt to open this path
    // fails. With the reserve off there is nowhere else to turn.
    chronicle* c = reading("/nonexistent/folder/log.sqlite", {"dbEnable_reserve=false"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("Giving up trying to connect"); }, 30000));
    // The messages of the failed attempts reach the control as events; those still waiting must be
    // delivered before the entries are counted.
    QCoreApplication::sendPostedEvents();
    int failures = 0;
    for (const QString& line : debug.lines())
        failures += line.startsWith("dbConnection::run() - Connection failed. database ") ? 1 : 0;
    EXPECT_EQ(failures, 3);
    // Back at 0 after giving up, so that the next reload has its full number of attempts again.
    EXPECT_EQ(chronicleProbe::attemptCount(*c), 0);
    EXPECT_EQ(chronicleProbe::queryThread(*c), nullptr);

    int messages = 0;
    logLbi* giveUp = nullptr;
    for (int row = 0; row < c->topLevelItemCount(); ++row) {
        logLbi* e = entry(c, row);
        // Level 4 outside the status entries marks the message of a failed open, which stays in
        // the list as a normal entry. The entry about giving up has level 1 and is a status entry,
        // so the next load can remove it.
        if (e->level() == 4 && !chronicleProbe::statusItems(*c).contains(e))
            ++messages;
        if (e->level() == 1)
            giveUp = e;
    }
    EXPECT_EQ(messages, 3) << "each failed open is shown";
    ASSERT_NE(giveUp, nullptr);
    EXPECT_EQ(giveUp->logText(), chronicleProbe::connection(*c).lastErrorText());
    EXPECT_TRUE(chronicleProbe::statusItems(*c).contains(giveUp));
    EXPECT_TRUE(hasText(c, "Attempting to connect to Database '/nonexistent/folder/log.sqlite' on ''"));

    // Nothing more until the next reload.
    const int shownNow = c->topLevelItemCount();
    QTest::qWait(600);
    EXPECT_EQ(c->topLevelItemCount(), shownNow);
}

TEST_F(chronicleLoadingTest, AQueryThatFailsLeavesItsMessage)
{
    logFile file;
    ASSERT_TRUE(file.write({}));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "dropper");
        database.setDatabaseName(file.path());
        ASSERT_TRUE(database.open());
        // The connection will succeed and only the query fail, which is a different path from a
        // database that cannot be opened.
        QSqlQuery(database).exec("DROP TABLE historical_log");
    }
    QSqlDatabase::removeDatabase("dropper");
    chronicle* c = reading(file.path());
    // All three conditions are needed: the message may come before the status entries are gone,
    // and the thread may still be running when it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->topLevelItemCount() == 1 && chronicleProbe::statusItems(*c).isEmpty()
                                             && chronicleProbe::queryThread(*c)
                                             && !chronicleProbe::queryThread(*c)->isRunning(); },
                                30000));
    const logLbi* message = entry(c, 0);
    EXPECT_EQ(message->level(), 4);
    EXPECT_TRUE(message->logText().contains("no such table")) << message->logText().toStdString();
}

TEST_F(chronicleLoadingTest, RowsWithoutGroupOrText)
{
    QList<logRow> rows = minuteRows(6);
    rows[1].group = QStringLiteral(""); // empty, not NULL
    rows[3].text = QStringLiteral("");
    logFile file;
    ASSERT_TRUE(file.write(rows));

    // The filter's text condition keeps rows without text out of the query.
    chronicle* c = reading(file.path());
    ASSERT_TRUE(waitLoaded(c));
    // Two rows are missing for different reasons: row 3 has no text and is left out by the query
    // itself, while row 1 is read and then refused by the control for its empty group.
    EXPECT_EQ(texts(c), QStringList({"row 0", "row 2", "row 4", "row 5"})) << "no group: not shown";
    controls.clear();

    c = reading(file.path(), {"ShowIfNoGroup=true"});
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_EQ(texts(c), QStringList({"row 0", "row 1", "row 2", "row 4", "row 5"}));
    controls.clear();

    // A text pattern that lets them through: the newest rows come first, and
    // the first without text ends the reading.
    c = reading(file.path(), {"Filter.Text.set=%"});
    ASSERT_TRUE(waitLoaded(c));
    // The query delivers rows 5, 4 and then 3, whose text is empty. Reading stops there, so rows
    // 2, 1 and 0 are not shown although they have texts.
    EXPECT_EQ(texts(c), QStringList({"row 4", "row 5"}));
    controls.clear();
    c = reading(file.path(), {"Filter.Text.set=%", "ShowIfNoGroup=true"});
    ASSERT_TRUE(waitLoaded(c));
    // With ShowIfNoGroup the empty text no longer ends the reading, so all six rows come through,
    // row 3 as an empty entry.
    EXPECT_EQ(texts(c), QStringList({"row 0", "row 1", "row 2", "", "row 4", "row 5"}));
}

TEST_F(chronicleLoadingTest, TheQueryThreadKeepsTheRowLimitItWasMadeWith)
{
    logFile file;
    ASSERT_TRUE(file.write(minuteRows(20)));
    chronicle* c = reading(file.path(), {"MaxShow=5"});
    ASSERT_TRUE(waitLoaded(c));
    ASSERT_EQ(c->topLevelItemCount(), 5);
    send(c, "MaxShow=8");
    ASSERT_TRUE(waitLoaded(c));
    // The new query asks for eight rows, but the thread was made when MaxShow was 5 and stops
    // after five. Anyone who changes how the thread is reused has to mind both limits.
    EXPECT_TRUE(chronicleProbe::queryThread(*c)->queryText().endsWith(" LIMIT 0,8;"));
    EXPECT_EQ(c->topLevelItemCount(), 5);
}

TEST_F(chronicleLoadingTest, OrderAndDirectionChooseTheRows)
{
    logFile file;
    ASSERT_TRUE(file.write(minuteRows(12)));
    chronicle* c = reading(file.path(), {"MaxShow=3", "SortAscending=false"});
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_EQ(texts(c), QStringList({"row 0", "row 1", "row 2"})) << "descending reads the oldest rows";
    // When descending, the current entry after a load is the first row rather than the last.
    EXPECT_EQ(c->currentItem(), entry(c, 0));

    send(c, "SortAscending=true");
    send(c, "OrderBy=Level");
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_TRUE(chronicleProbe::queryThread(*c)->queryText().endsWith(
        " ORDER BY log.level desc, log.date_time desc, mSec desc, log.id desc LIMIT 0,3;"));
    QList<int> levels;
    for (int row = 0; row < 3; ++row)
        levels.append(entry(c, row)->level());
    std::sort(levels.begin(), levels.end());
    // Of the twelve rows, 4 and 9 have level 5 and rows 3 and 8 have level 4. The query takes 9, 4
    // and then 8 as the newer of the two. The list shows them by date as 4, 8, 9, so the levels
    // are sorted before they are compared.
    EXPECT_EQ(levels, QList<int>({4, 5, 5})) << "the highest levels, shown in date order";
}

TEST_F(chronicleLoadingTest, SingleInstanceReadsTheCurrentStateOfEachProcess)
{
    logFile file;
    // Four rows give four different processes, proc_0 to proc_3, so each has exactly one current
    // state.
    QList<logRow> rows = minuteRows(4);
    ASSERT_TRUE(file.write(rows));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "current");
        database.setDatabaseName(file.path());
        ASSERT_TRUE(database.open());
        // Makes the current texts differ from those in the history. Without the prefix, the same
        // result could have come from either table.
        QSqlQuery(database).exec("UPDATE process_data SET current_text = 'now ' || current_text");
    }
    QSqlDatabase::removeDatabase("current");
    chronicle* c = reading(file.path(), {"ShowSingleInstance=true"});
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_EQ(texts(c), QStringList({"now row 0", "now row 1", "now row 2", "now row 3"}));
    EXPECT_TRUE(chronicleProbe::queryThread(*c)->queryText().startsWith(
        "SELECT log.date_time,log.mSec,log.current_level,log.current_state,log.device_name,log.process_id,"
        "log.current_text,log.usergroup FROM process_data log WHERE log.current_text!=''"));
}

// Following again ("scrollMode=Auto") runs the query again: its rows replace
// the earlier ones instead of doubling them; what arrives meanwhile stays.
TEST_F(chronicleLoadingTest, QueryingAgainReplacesTheRowsItLoaded)
{
    logFile file;
    ASSERT_TRUE(file.write(minuteRows(10)));
    chronicle* c = reading(file.path());
    ASSERT_TRUE(waitLoaded(c));
    ASSERT_EQ(c->topLevelItemCount(), 10);
    // This entry is neither a status entry nor a loaded row, so the second query must leave it
    // alone.
    c->databaseMessage("a message that stays");
    QCoreApplication::sendPostedEvents(c);
    send(c, "scrollMode=Auto");
    chronicleProbe::report(*c, logReport("2024-03-07 12:00:00", 0, "p", "LIVE", "g", 1, 0, "arrived meanwhile"));
    ASSERT_TRUE(waitLoaded(c));
    // Ten rows, the message and the live report. If the earlier rows were not removed first there
    // would be 22.
    EXPECT_EQ(c->topLevelItemCount(), 12);
    EXPECT_TRUE(hasText(c, "a message that stays"));
    EXPECT_TRUE(hasText(c, "arrived meanwhile"));
    EXPECT_EQ(texts(c).count("row 3"), 1);
}

// The same entries, once as live reports and once from the database after a
// reload, give the same list.
TEST_F(chronicleLoadingTest, LiveEntriesAgreeWithAReload)
{
    const QList<logRow> rows = minuteRows(25);
    chronicle* live = make();
    for (const logRow& row : rows)
        chronicleProbe::report(*live, shown(row).toStdString());
    logFile file;
    ASSERT_TRUE(file.write(rows));
    // The variable hides the loaded() helper inside this test; waitLoaded() still reaches it.
    chronicle* loaded = reading(file.path());
    ASSERT_TRUE(waitLoaded(loaded));
    EXPECT_EQ(entries(loaded), entries(live));
    for (int column = 0; column < live->columnCount(); ++column)
        EXPECT_EQ(entry(loaded, 7)->displayText(column), entry(live, 7)->displayText(column));
}

} // namespace

namespace {
bool libraryLoaded(const char* library)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process and does not load
    // it. A handle obtained this way still counts as a reference, so it has to be closed again.
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
}

// A panel whose log is not on SQLite never loads the SQLite library; one
// whose log is loads it with its first connection, and reads through it.
TEST_F(chronicleLoadingTest, TheSqliteLibraryComesWithTheFirstSqliteConnection)
{
    // Holds only while nothing in this process has used QSQLITE, so no test that does may run
    // before this one in the same process.
    ASSERT_FALSE(libraryLoaded("libsqlite3.so.0")) << "this test's program links no SQLite";
    logFile file;
    chronicle* c = reading(file.path(), {"MaxShow=5"});
    EXPECT_FALSE(libraryLoaded("libsqlite3.so.0")) << "the control alone needs no SQLite";
    EXPECT_FALSE(libraryLoaded("libchronicle_sqlite.so"));

    const QList<logRow> rows = minuteRows(8);
    // Written only now because write() opens a QSQLITE connection itself and would load the
    // library before the checks above. The control does not miss the file: its load starts in the
    // event loop, which first runs in waitLoaded().
    ASSERT_TRUE(file.write(rows));
    ASSERT_TRUE(waitLoaded(c));
    EXPECT_TRUE(libraryLoaded("libchronicle_sqlite.so"));
    QStringList expected;
    for (int i = 3; i < 8; ++i)
        expected.append(shown(rows[i]));
    EXPECT_EQ(entries(c), expected);
}

namespace {

// The longest time the GUI thread went without its timer of 10 ms firing.
class heartbeat
{
public:
    heartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // restart() returns the time since the last tick and starts the next measurement in
            // one step, so no time is lost between two gaps.
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_timer.start(10);
    }
    // Includes the gap still open, so a block that has just ended counts even if the timer has not
    // fired since.
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The entries that came from the log, without the control's own.
QStringList logEntries(const chronicle* c)
{
    QStringList all;
    for (int row = 0; row < c->topLevelItemCount(); ++row) {
        // The control's own messages carry the device "Database" and come and go during a reload;
        // leaving them out makes lists from before and after comparable.
        if (entry(c, row)->device() != QLatin1String("Database"))
            all.append(entry(c, row)->asRevertiveText());
    }
    return all;
}

// A writer holds the log locked (an exclusive transaction): every reload
// leaves the list as it was and says the database is busy, the panel's
// thread never waits for it, and once the writer is done the next try loads
// the rows.
TEST_F(chronicleLoadingTest, ALockedLogKeepsTheListSaysItIsBusyAndTriesAgain)
{
    logFile file;
    ASSERT_TRUE(file.write(minuteRows(5)));
    chronicle* c = reading(file.path());
    ASSERT_TRUE(waitLoaded(c));
    const QStringList before = logEntries(c);
    ASSERT_EQ(before.size(), 5);

    ASSERT_TRUE(file.lock());
    // Started once the lock is held, so it measures the waiting and not the first load.
    heartbeat beat;
    const QString busy = "Database '" + file.path() + "' is busy: another program holds it locked. "
                                                      "The list stays as it was; trying again at ";
    const auto saysBusy = [&] {
        const QStringList shown = texts(c);
        return std::any_of(shown.begin(), shown.end(), [&](const QString& text) { return text.startsWith(busy); });
    };
    send(c, "scrollMode=Always");
    // Longer than the 100 ms delay of a reload, so the first one is already at the database when
    // the second is asked for.
    QTest::qWait(300);
    send(c, "scrollMode=Always"); // a reload while the first still waits for the lock
    const QString waiting = "Waiting for the database '" + file.path() + "' on '': no answer for ";
    // The path contains characters such as "." that mean something in a pattern, so the text is
    // escaped; "^" ties it to the start of the entry. The number of seconds behind it changes and
    // is left out.
    const auto saysWaiting = [&] { return !texts(c).filter(QRegularExpression("^" + QRegularExpression::escape(waiting))).isEmpty(); };
    ASSERT_TRUE(QTest::qWaitFor(saysWaiting, 30000)) << texts(c).join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor(saysBusy, 30000)) << texts(c).join('\n').toStdString();
    EXPECT_EQ(logEntries(c), before);
    QTest::qWait(2500); // a try again, still locked
    EXPECT_EQ(logEntries(c), before);
    // The timer fires every 10 ms, so 250 ms leaves room for a slow machine but not for a GUI
    // thread that waits for the lock itself.
    EXPECT_LT(beat.longestGapMs(), 250);

    file.release();
    // Both conditions are needed: the list may count as loaded between two tries while the busy
    // message still stands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(c) && !saysBusy(); }, 30000)) << texts(c).join('\n').toStdString();
    // The same five rows, each once: the successful try replaced them and did not add them to
    // those that were kept.
    EXPECT_EQ(logEntries(c), before);
    EXPECT_LT(beat.longestGapMs(), 250);
}

} // namespace
