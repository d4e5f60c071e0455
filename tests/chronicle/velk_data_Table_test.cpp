// The database table control on SQLite files: its commands and replies, the
// reload cycle, read-only and editable grids, and a grid that follows its
// connection when the connection is made again.
#include "deviceTables.h"
#include "gridTableModel.h"
#include "qstringPrinter.h"
#include "velk_data_Table.h"
#include "velk_debugCapture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a table control from outside, through caption commands, and judges it by its model, edit
// triggers, timers and captured debug lines. The fixture writes a new SQLite file for each test,
// configure() points a control at it, and waitForRows() runs the event loop until live rows are
// shown. Commands only schedule a load, so a test has to wait before it reads the grid. What an
// edit did is checked twice, in the grid and in the file through a connection of the test's own.
// The deadline, in milliseconds, is an upper limit: a wait ends as soon as its condition holds.
constexpr int deadline = 15000;

class tableControlTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test runs against a file
    // that could not be written.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(makeSqliteDevices(file(), sampleDevices(), &error)) << error.toStdString();
    }

    // Builds a path only. A second database has to be written with makeSqliteDevices() before a
    // control is pointed at it.
    QString file(const QString& name = "devices.db") const { return dir.path() + "/" + name; }

    // Returns the string as it stands after the call: a query comes back replaced by its reply, a
    // settings command comes back as sent.
    static QString send(velk_data_Table& table, const QString& command) { return sendCaption(&table, command); }

    // An empty database argument stands for the fixture's own file. ReadOnly is not sent, so the
    // control keeps the setting it has at that moment.
    void configure(velk_data_Table& table, const QString& tableName = "devices", const QString& database = QString())
    {
        send(table, "dbDriver=QSQLITE");
        send(table, "Database=" + (database.isEmpty() ? file() : database));
        send(table, "Table=" + tableName);
    }

    // The grid shows rows of its table (not a copy of them) in this number.
    static bool waitForRows(velk_data_Table& table, int rows)
    {
        // The row count alone is not enough, because the copy shown during a reload has as many
        // rows as the grid had before. The cast tells the two models apart, and being null for a
        // missing model it also guards the rowCount() call after it.
        return QTest::qWaitFor(
            [&] { return qobject_cast<gridTableModel*>(table.model()) && table.model()->rowCount() == rows; },
            deadline);
    }

    // Needs a model to be set, so callers first wait for rows or assert that the model is not
    // null.
    static QStringList shownColumn(velk_data_Table& table, int column)
    {
        QStringList values;
        for (int row = 0; row < table.model()->rowCount(); ++row)
            values.append(table.model()->index(row, column).data().toString());
        return values;
    }

    // The member pointer chooses the field, so &deviceRow::name gives the expected names and
    // &deviceRow::location the expected locations, in sample order.
    static QStringList sampleColumn(QString deviceRow::*field)
    {
        QStringList values;
        for (const deviceRow& row : sampleDevices())
            values.append(row.*field);
        return values;
    }

    // Counts timers at any depth below the table, whatever they are for. A test that expects a
    // command to start none must first wait until all have stopped.
    static bool anyTimerActive(velk_data_Table& table)
    {
        for (QTimer* timer : table.findChildren<QTimer*>())
            if (timer->isActive())
                return true;
        return false;
    }

    // Types `text` into the cell as an operator does: click it, F2, type,
    // Enter; returns once the editor has closed.
    static void typeIntoCell(velk_data_Table& table, int row, int column, const QString& text)
    {
        // visualRect() answers in viewport coordinates, so the click goes to the viewport while F2
        // goes to the table. The table has to be shown and large enough for the cell to have a
        // place on screen.
        const QRect cell = table.visualRect(table.model()->index(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(&table, Qt::Key_F2);
        // When the grid takes no edits F2 opens no editor, and the function returns without a
        // failure; the read-only test relies on this. The QPointer turns null when the editor is
        // deleted, which is what the wait below looks for.
        QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>();
        if (!editor)
            return;
        // Selecting the old value first makes the typed text replace it instead of being added to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor from the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor; }, deadline));
        // The cell is written on the table's database thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !table.waitingForDatabase(); }, deadline));
    }

    // Compares only the start of a line, because the lines counted here go on with the database's
    // own error text.
    static int countStartingWith(const velk_debugCapture& capture, const QString& prefix)
    {
        int found = 0;
        for (const QString& line : capture.lines())
            found += line.startsWith(prefix) ? 1 : 0;
        return found;
    }

    QTemporaryDir dir;
};

// The rows run in order on one control, so each reply depends on the commands above it:
// "ReadOnly=TRUE" makes the grid editable because only "true" means read-only, and "reset" brings
// ReadOnly back to true. A value is all that follows the first "=", so "Table=a=b" stores "a=b".
// An unknown query empties the string, while an unknown command leaves it alone.
TEST_F(tableControlTest, CommandsAndTheirReplies)
{
    velk_data_Table table(nullptr, "grid");
    EXPECT_EQ(table.objectName(), "grid");
    const struct
    {
        const char* name;
        const char* command;
        const char* reply; // the string after the call
    } rows[] = {
        {"fresh driver", "return=dbDriver", "dbDriver="},
        {"fresh read-only", "return=ReadOnly", "ReadOnly=true"},
        {"driver", "dbDriver=QSQLITE", "dbDriver=QSQLITE"},
        {"driver reply", "return=dbDriver", "dbDriver=QSQLITE"},
        {"database", "Database=/data/devices.db", "Database=/data/devices.db"},
        {"database reply", "return=Database", "Database=/data/devices.db"},
        {"host", "Host=db.example:3306", "Host=db.example:3306"},
        {"host reply", "return=Host", "Host=db.example:3306"},
        {"user", "User=panel", "User=panel"},
        {"user reply", "return=User", "User=panel"},
        {"password", "Password=p=w.d", "Password=p=w.d"},
        {"password reply", "return=Password", "Password=p=w.d"},
        {"table", "Table=devices", "Table=devices"},
        {"table reply", "return=Table", "Table=devices"},
        {"value after the first =", "Table=a=b", "Table=a=b"},
        {"value reply", "return=Table", "Table=a=b"},
        {"read-only in capitals is not true", "ReadOnly=TRUE", "ReadOnly=TRUE"},
        {"now editable", "return=ReadOnly", "ReadOnly=false"},
        {"read-only", "ReadOnly=true", "ReadOnly=true"},
        {"read-only again", "return=ReadOnly", "ReadOnly=true"},
        {"key in another case is ignored", "readonly=false", "readonly=false"},
        {"still read-only", "return=ReadOnly", "ReadOnly=true"},
        {"unknown query", "return=Colour", ""},
        {"query in another case", "return=table", ""},
        {"unknown command", "Colour=red", "Colour=red"},
        {"all", "return=all",
         "dbDriver=QSQLITE\nDatabase=/data/devices.db\nHost=db.example:3306\nUser=panel\nPassword=p=w.d\nTable=a=b\n"},
        {"reset", "reset", "reset"},
        {"all after reset", "return=all", "dbDriver=\nDatabase=\nHost=\nUser=\nPassword=\nTable=\n"},
        {"read-only after reset", "return=ReadOnly", "ReadOnly=true"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The reply is compared as a std::string, by content, and googletest prints both sides
        // readably when they differ.
        EXPECT_EQ(send(table, row.command).toStdString(), row.reply);
    }
    EXPECT_TRUE(table.windowTitle().isEmpty()) << "the window caption is never changed";
}

// ReadOnly is listed only when it differs from its default, so a read-only grid gives six lines
// and an editable one adds "ReadOnly=false" as the seventh.
TEST_F(tableControlTest, ReturnAllHasSixLinesReadOnlyAndSevenEditable)
{
    velk_data_Table table;
    configure(table);
    EXPECT_EQ(send(table, "return=all").count('\n'), 6);
    send(table, "ReadOnly=false");
    const QString all = send(table, "return=all");
    EXPECT_EQ(all.count('\n'), 7);
    EXPECT_TRUE(all.endsWith("Table=devices\nReadOnly=false\n")) << all.toStdString();

    // The reply rebuilds the same control.
    velk_data_Table copy;
    // Each line of the reply is itself a command. Skipping empty parts drops the piece after the
    // final newline, which would otherwise be sent as an empty command.
    for (const QString& line : all.split('\n', Qt::SkipEmptyParts))
        send(copy, line);
    EXPECT_EQ(send(copy, "return=all"), all);
}

// The commands go out without a wait between them, so one scheduled load serves all seven. The
// capture exists before the first command and therefore sees every connection attempt.
TEST_F(tableControlTest, SevenCommandsWithinTenMillisecondsStartOneAttempt)
{
    velk_data_Table table;
    velk_debugCapture capture;
    const QStringList designerEdit = {"dbDriver=QSQLITE", "Host=", "Database=" + file(), "User=", "Password=",
                                      "Table=devices", "ReadOnly=true"};
    for (const QString& command : designerEdit)
        send(table, command);
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 1);
    EXPECT_EQ(shownColumn(table, 1), sampleColumn(&deviceRow::name));
    EXPECT_EQ(table.currentIndex().row(), 0) << "the first record is current";

    // Unknown commands and queries schedule nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anyTimerActive(table); }, deadline));
    send(table, "Colour=red");
    send(table, "return=all");
    EXPECT_FALSE(anyTimerActive(table));
    // Every settings command does, and every reload makes the connection again.
    capture.clear();
    send(table, "Table=devices");
    EXPECT_TRUE(anyTimerActive(table));
    // The old rows and the new ones are equal in number, so the test waits for the new attempt's
    // line first; waitForRows() by itself could be satisfied by the rows from before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.count("dbConnection::run() database_reserve=<>") == 1; },
                                deadline));
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
}

// Whatever stands in Table= is looked up as one whole name and not run as SQL: "devices; DROP
// TABLE secrets" is simply a table that is not there. Each case gets a new control, and the
// secrets table is checked after each.
TEST_F(tableControlTest, TableThatDoesNotExistGivesAnEmptyGridAndADebugLine)
{
    const struct
    {
        const char* name;
        const char* table;
    } rows[] = {
        {"missing", "nosuch"},
        {"a second statement", "devices; DROP TABLE secrets"},
        {"a quoted name with SQL after it", "\"devices\" WHERE 0 UNION SELECT id, secret, secret, secret FROM \"secrets\""},
        {"a sub-query", "(SELECT * FROM secrets)"},
        {"a comment", "devices -- x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        velk_debugCapture capture;
        velk_data_Table table;
        configure(table, row.table);
        // The description of the database is cut from the first captured line, from behind its
        // first ": " to the end, so "a: b: c" would give "b: c". With no line captured, value(0)
        // yields an empty string instead of reading out of range.
        const QString line = QString("velk_data_Table::updateData() - Can't find table ") + row.table
            + " in database " + capture.lines().value(0).section(": ", 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(line); }, deadline)) << capture.lines().join("\n").toStdString();
        EXPECT_TRUE(!table.model() || table.model()->rowCount() == 0);
        sqliteReader reader(file());
        EXPECT_TRUE(secretsIntact(reader.database()));
    }

    // A name in another letter case is the table SQLite knows.
    velk_data_Table table;
    configure(table, "DEVICES");
    EXPECT_TRUE(waitForRows(table, sampleDevices().size()));
}

// Comparing whole columns rather than one cell also shows that the edit of row 1 changed no other
// record.
TEST_F(tableControlTest, AnEditInTheGridReachesTheDatabaseFile)
{
    velk_data_Table table;
    table.resize(600, 300);
    table.show();
    configure(table);
    send(table, "ReadOnly=false");
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));

    typeIntoCell(table, 1, 2, "Gallery 2");
    QStringList locations = sampleColumn(&deviceRow::location);
    locations[1] = "Gallery 2";
    {
        // The block closes this reader before the next edit is written, so the test's own
        // connection does not hold the file meanwhile.
        sqliteReader reader(file());
        EXPECT_EQ(deviceColumn(reader.database(), "location"), locations);
    }
    EXPECT_EQ(shownColumn(table, 2), locations);

    // A value the table refuses is taken back, and the debug output says why.
    velk_debugCapture capture;
    typeIntoCell(table, 0, 3, "forbidden");
    EXPECT_EQ(countStartingWith(capture, "velk_data_Table - Can't write to table devices, error '"), 1)
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(shownColumn(table, 3).value(0), "router");
    sqliteReader reader(file());
    EXPECT_EQ(deviceColumn(reader.database(), "kind").value(0), "router");
}

// Edits of one row made faster than they are written: the one after a
// refused key still finds its own row, never the row whose key it asked for.
TEST_F(tableControlTest, AnEditAfterARefusedKeyFindsItsOwnRow)
{
    velk_data_Table table;
    configure(table);
    send(table, "ReadOnly=false");
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
    QAbstractItemModel* rows = table.model();
    const QStringList ids = shownColumn(table, 0);
    // The key of the second row: giving it to the first row breaks the uniqueness of the key, so
    // the database refuses that write.
    const QString taken = ids.value(1);

    velk_debugCapture capture;
    // setData() succeeds although the database will refuse the key, because the write happens
    // later on the database thread. The second edit is therefore made while the first is still
    // undecided. Were its row looked up by the requested key, "Gallery 9" would land in the second
    // record.
    ASSERT_TRUE(rows->setData(rows->index(0, 0), taken));
    ASSERT_TRUE(rows->setData(rows->index(0, 2), "Gallery 9"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.waitingForDatabase(); }, deadline));

    EXPECT_EQ(countStartingWith(capture, "velk_data_Table - Can't write to table devices, error '"), 1)
        << capture.lines().join("\n").toStdString();
    QStringList locations = sampleColumn(&deviceRow::location);
    locations[0] = "Gallery 9";
    EXPECT_EQ(shownColumn(table, 0), ids);
    EXPECT_EQ(shownColumn(table, 2), locations);
    sqliteReader reader(file());
    EXPECT_EQ(deviceColumn(reader.database(), "location"), locations);
}

// Runs once with the default that "reset" restores and once with an explicit "ReadOnly=true", then
// shows that "TRUE" leaves the grid editable.
TEST_F(tableControlTest, ReadOnlyGridTakesNoEdit)
{
    for (const char* readOnly : {"", "ReadOnly=true"}) {
        SCOPED_TRACE(readOnly);
        velk_data_Table table;
        table.resize(600, 300);
        table.show();
        configure(table);
        // Making the grid editable first gives "reset" something to undo; otherwise the default of
        // a new control would be enough to pass. The reset also empties the connection settings,
        // hence the second configure().
        send(table, "ReadOnly=false");
        send(table, "reset");
        configure(table);
        if (*readOnly)
            send(table, readOnly);
        ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
        EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
        typeIntoCell(table, 1, 2, "Gallery 2");
        EXPECT_EQ(table.viewport()->findChild<QLineEdit*>(), nullptr);
        sqliteReader reader(file());
        EXPECT_EQ(deviceColumn(reader.database(), "location"), sampleColumn(&deviceRow::location));
    }

    velk_data_Table table;
    configure(table);
    send(table, "ReadOnly=TRUE");
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
    EXPECT_NE(table.editTriggers(), QAbstractItemView::NoEditTriggers) << "only \"true\" counts";
}

TEST_F(tableControlTest, NewDatabaseReplacesTheRowsAndTheGridKeepsItsPictureMeanwhile)
{
    // Two records instead of the full sample let waitForRows() tell the new database from the old
    // by the count, and the changed location proves whose content is shown.
    QList<deviceRow> other = sampleDevices().mid(0, 2);
    other[0].location = "Outside broadcast truck";
    QString error;
    ASSERT_TRUE(makeSqliteDevices(file("other.db"), other, &error)) << error.toStdString();

    velk_data_Table table;
    velk_debugCapture capture;
    configure(table);
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));

    send(table, "Database=" + file("other.db"));
    // While the connection is made again the grid shows a copy of its rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QStandardItemModel*>(table.model()); }, deadline));
    EXPECT_EQ(shownColumn(table, 1), sampleColumn(&deviceRow::name));
    // The copy stands for no table, so an edit made in it could not be written anywhere.
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_TRUE(waitForRows(table, 2));
    EXPECT_EQ(shownColumn(table, 2).value(0), "Outside broadcast truck");

    // The old connection was let go before it was replaced.
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains("still in use")) << line.toStdString();
}

// A writer holds the file (an exclusive transaction in the rollback
// journal): the grid keeps its rows and says the database is busy, not that
// its table is missing, and reads it again once the writer is done.
TEST_F(tableControlTest, ALockedDatabaseIsBusyNotATableThatIsMissing)
{
    velk_data_Table table;
    configure(table);
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));

    velk_debugCapture capture;
    // Held by pointer so that the test can close this connection itself before the last reload.
    auto writer = std::make_unique<sqliteReader>(file());
    QSqlQuery hold(writer->database());
    ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE")) << hold.lastError().text().toStdString();
    // The value is the same as before, yet the command still starts a reload, which now meets the
    // lock.
    send(table, "Table=devices");
    const QString busy = "velk_data_Table::updateData() - The database " + file()
        + " is locked by another connection (busy)";
    // SQLite's driver waits a few seconds for the writer first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(busy); }, 4 * deadline))
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(countStartingWith(capture, "velk_data_Table::updateData() - Can't read table devices, error '"), 1);
    EXPECT_TRUE(capture.lines().filter("Can't find table").isEmpty()) << capture.lines().join("\n").toStdString();
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(shownColumn(table, 1), sampleColumn(&deviceRow::name));

    ASSERT_TRUE(hold.exec("ROLLBACK"));
    // The query is replaced before the connection is closed, because a query that still refers to
    // a connection keeps it in use when Qt removes it.
    hold = QSqlQuery();
    writer.reset();
    send(table, "Table=devices");
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
}

// SQLite creates a missing file but not a missing folder, so each attempt to open this path fails.
// The final error comes after the third attempt, which is why the attempts are counted only after
// that line.
TEST_F(tableControlTest, GivesUpAfterThreeAttemptsAndKeepsWhatItShowed)
{
    velk_data_Table table;
    configure(table);
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));

    velk_debugCapture capture;
    send(table, "Database=/nonexistent-folder/for/sure/devices.db");
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains("SQL Connection error"); }, deadline))
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 3);
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(shownColumn(table, 1), sampleColumn(&deviceRow::name));

    // The next settings change starts a new cycle.
    capture.clear();
    // The count starts from zero after clear(), so one attempt here means that the earlier
    // failures do not carry over into the new cycle.
    send(table, "Database=" + file());
    ASSERT_TRUE(waitForRows(table, sampleDevices().size()));
    EXPECT_EQ(capture.count("dbConnection::run() database_reserve=<>"), 1);
}

TEST_F(tableControlTest, ContextMenuRequestWritesALineAndTeardownItsThree)
{
    // The control lives on the heap so that it can be destroyed while the capture still listens.
    auto table = std::make_unique<velk_data_Table>();
    table->resize(300, 200);
    table->show();
    velk_debugCapture capture;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), table->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(table->viewport(), &event);
    EXPECT_EQ(capture.lines(), QStringList{"Table requested menu"});

    capture.clear();
    table.reset();
    // The order matters as well as the text: the thread is stopped and waited for before the
    // connection object it works with is deleted. These lines come even though this control was
    // never given a database.
    EXPECT_EQ(capture.lines(), QStringList({"stop the connection thread", "wait for connection thread to terminate",
                                            "delete connection object"}));
}

// A grid that shows its rows takes its connection with it, and nothing is left in use.
TEST_F(tableControlTest, TeardownOfAConnectedGridLeavesNoConnection)
{
    // Taken before the control exists, so the list at the end must match it exactly: one name more
    // while the grid is connected, none left over afterwards.
    const QStringList before = QSqlDatabase::connectionNames();
    auto table = std::make_unique<velk_data_Table>();
    table->show();
    configure(*table);
    ASSERT_TRUE(waitForRows(*table, sampleDevices().size()));
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before.size() + 1);

    velk_debugCapture capture;
    table.reset();
    EXPECT_EQ(capture.lines(), QStringList({"stop the connection thread", "wait for connection thread to terminate",
                                            "delete connection object"}));
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

} // namespace
