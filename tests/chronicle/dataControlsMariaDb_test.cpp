// The table and form controls against the private MariaDB servers of the run:
// a grid that edits the server's table and follows its connection to another
// server, and a form narrowed by the log control's device condition.
#include "connectionHelpers.h"
#include "deviceTables.h"
#include "gridTableModel.h"
#include "qstringPrinter.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "velk_debugCapture.h"
#include "velk_label.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// In milliseconds, for each single wait. A wait ends as soon as its condition holds, so the
// generous limit costs time only when a test fails.
constexpr int deadline = 60000;

QString hostOf(const QString& dir)
{
    return QString("127.0.0.1:%1").arg(mariaDb::port(dir));
}

// A connection of the test's own to one of the servers.
class serverConnection
{
public:
    // The directory is part of the name, so connections to both servers can exist side by side.
    // Two for the same directory can't, as addDatabase() replaces a connection of the same name.
    explicit serverConnection(const QString& dir)
        : m_name("check:" + dir)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QMARIADB", m_name);
        mariaDb::aimAt(database, dir);
        // A failure is not reported here; the caller can see it from database().isOpen().
        database.open();
    }
    ~serverConnection()
    {
        // The handle is a temporary that is gone at the end of this statement, before
        // removeDatabase() runs; a handle kept alive would make Qt warn that the connection is
        // still in use. The false keeps the lookup from opening the connection again. For the same
        // reason, callers must not keep a copy of database() beyond this object's life.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

class dataControlsMariaDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        // A test may leave a server stopped, so both are started before each test, and the tables
        // are then made anew on each.
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        ASSERT_TRUE(mariaDb::start(mariaDb::reserveDir()));
        // The reserve gets only three rows, with changed locations, so both the row count and a
        // cell's text tell which server a grid is showing.
        reserveDevices = mainDevices.mid(0, 3);
        for (deviceRow& row : reserveDevices)
            row.location = "Reserve " + row.location;
        QString error;
        {
            serverConnection main(mariaDb::mainDir());
            ASSERT_TRUE(main.database().isOpen()) << main.database().lastError().text().toStdString();
            ASSERT_TRUE(createDeviceTables(main.database(), mainDevices, &error)) << error.toStdString();
        }
        serverConnection reserve(mariaDb::reserveDir());
        ASSERT_TRUE(createDeviceTables(reserve.database(), reserveDevices, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() even when SetUp() skipped the test, so the check is needed
        // here again. The servers are started for whatever runs next, since a test here stops one.
        if (mariaDb::available()) {
            mariaDb::start(mariaDb::mainDir());
            mariaDb::start(mariaDb::reserveDir());
        }
    }

    static void configure(QWidget* control, const QString& dir)
    {
        // Each setting is a command of its own, and a later one for the same setting replaces it;
        // a test can configure a control fully and then change just the host or the password.
        sendCaption(control, "dbDriver=QMARIADB");
        sendCaption(control, "Host=" + hostOf(dir));
        sendCaption(control, "Database=" + mariaDb::database());
        sendCaption(control, "User=" + mariaDb::user());
        sendCaption(control, "Password=" + mariaDb::password());
        sendCaption(control, "Table=devices");
    }

    static bool waitForRows(velk_data_Table& table, int rows)
    {
        return QTest::qWaitFor(
            [&] { return qobject_cast<gridTableModel*>(table.model()) && table.model()->rowCount() == rows; },
            deadline);
    }

    static QString shownCell(velk_data_Table& table, int row, int column)
    {
        return table.model()->index(row, column).data().toString();
    }

    static void typeIntoCell(velk_data_Table& table, int row, int column, const QString& text)
    {
        // visualRect() is in the viewport's coordinates, which is why the click goes to the
        // viewport and not to the table. The click makes the cell current, and F2 then opens its
        // editor.
        const QRect cell = table.visualRect(table.model()->index(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(&table, Qt::Key_F2);
        // The QPointer turns null when the editor is destroyed, and the wait below uses that to
        // see that editing has ended. A plain pointer would dangle there.
        QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        // With the old text selected, the first key replaces it; otherwise the new text would be
        // added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, deadline));
        // The cell is written on the table's database thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !table.waitingForDatabase(); }, deadline));
    }

    static void expectNoConnectionInUse(const velk_debugCapture& capture)
    {
        for (const QString& line : capture.lines()) {
            // "still in use" is part of Qt's warning about a connection removed while a handle or
            // query on it is alive. The next check makes sure that the password was not written to
            // any message.
            EXPECT_FALSE(line.contains("still in use")) << line.toStdString();
            EXPECT_FALSE(line.contains(mariaDb::password())) << line.toStdString();
        }
    }

    QList<deviceRow> mainDevices = sampleDevices();
    QList<deviceRow> reserveDevices;
};

TEST_F(dataControlsMariaDbTest, GridEditsTheServersTableAndFollowsItsConnectionToTheReserve)
{
    velk_debugCapture capture;
    velk_data_Table table;
    table.resize(700, 300);
    table.show();
    configure(&table, mariaDb::mainDir());
    sendCaption(&table, "ReadOnly=false");
    ASSERT_TRUE(waitForRows(table, mainDevices.size()));
    // An apostrophe here and a backslash in the next row: both must be shown exactly as the server
    // stores them.
    EXPECT_EQ(shownCell(table, 2, 1), "O'Brien cam");
    EXPECT_EQ(shownCell(table, 3, 1), "back\\slash");

    typeIntoCell(table, 1, 2, "Gallery 2");
    {
        // A separate connection reads the column back, so this proves that the edit reached the
        // server and is not just shown in the grid.
        serverConnection main(mariaDb::mainDir());
        EXPECT_EQ(deviceColumn(main.database(), "location").value(1), "Gallery 2");
    }

    // The main server goes away: an edit cannot be written and is taken back.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    typeIntoCell(table, 0, 2, "Lost");
    // The message can be checked without another wait, because typeIntoCell() returns only when
    // the table no longer waits for its database. Exactly one line is expected for the one failed
    // edit.
    EXPECT_EQ(capture.lines().filter("velk_data_Table - Can't write to table devices, error '").size(), 1)
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(shownCell(table, 0, 2), mainDevices[0].location);
    // The grid makes its connection again, gives up after three attempts and
    // keeps showing what it showed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains("SQL Connection error"); }, deadline))
        << capture.lines().join("\n").toStdString();
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(table.model()->rowCount(), mainDevices.size());
    // This edit was written before the server stopped, so it stays, while "Lost" was taken back.
    EXPECT_EQ(shownCell(table, 1, 2), "Gallery 2");

    // Taken to the reserve server, the grid works there.
    sendCaption(&table, "Host=" + hostOf(mariaDb::reserveDir()));
    // The old rows stay in view until the reserve's arrive, so the smaller row count is what shows
    // that the grid has changed servers.
    ASSERT_TRUE(waitForRows(table, reserveDevices.size()));
    EXPECT_EQ(shownCell(table, 0, 2), reserveDevices[0].location);
    typeIntoCell(table, 2, 2, "Reserve studio C");
    {
        serverConnection reserve(mariaDb::reserveDir());
        EXPECT_EQ(deviceColumn(reserve.database(), "location").value(2), "Reserve studio C");
    }
    expectNoConnectionInUse(capture);
}

TEST_F(dataControlsMariaDbTest, FormShowsTheLogControlsDeviceAndRefusesEverythingElse)
{
    velk_debugCapture capture;
    QWidget panel;
    auto* form = new velk_data_form(&panel, "form");
    auto* nameLabel = new velk_label(&panel, "nameLabel");
    auto* locationLabel = new velk_label(&panel, "locationLabel");
    configure(form, mariaDb::mainDir());
    sendCaption(form, "Slave.Field.Add=device_name,nameLabel");
    sendCaption(form, "Slave.Field.Add=location,locationLabel");
    // Both labels have to match at the same moment, so a record that is only half shown does not
    // pass.
    const auto shows = [&](const QString& name, const QString& location) {
        return QTest::qWaitFor([&] { return nameLabel->text() == name && locationLabel->text() == location; },
                               deadline);
    };
    ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));

    // Quotes and backslashes in a device's name, as the log control writes it.
    for (const deviceRow& device : {mainDevices[2], mainDevices[3], mainDevices[4]}) {
        SCOPED_TRACE(device.name.toStdString());
        QString quoted = device.name;
        // Doubling the quote is how SQL writes one inside a string: O'Brien cam becomes 'O''Brien
        // cam'. A backslash is sent as it stands, so the form has to find back\slash without any
        // escaping by the sender.
        quoted.replace("'", "''");
        sendCaption(form, "Filter.Set=device_name='" + quoted + "'");
        ASSERT_TRUE(shows(device.name, device.location));
    }

    // Each of these goes beyond comparing a column with one quoted value. The form must then show
    // no record at all, rather than run the condition or fall back to the first device.
    for (const char* filter : {"device_name='x' OR 1=1", "device_name=(SELECT secret FROM secrets)",
                               "device_name='x'; DROP TABLE secrets", "device_name='x' -- y"}) {
        SCOPED_TRACE(filter);
        // Going back to the first record each time makes sure that the empty labels come from this
        // filter and are not left over from the one before.
        sendCaption(form, "Filter=Clear");
        ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));
        sendCaption(form, QString("Filter.Set=") + filter);
        ASSERT_TRUE(shows("", ""));
    }
    // These two depend on how a backslash is read. In 'x\'' OR ''1''=''1' the doubled quotes alone
    // make one long string, but if the backslash escapes a quote, the string ends at the quote
    // after it. The second one is the reverse: one string with escapes, otherwise closed right
    // after the backslash. The labels must stay empty for both.
    for (const char* filter : {"device_name='x\\'' OR ''1''=''1'", "device_name='x\\'; DROP TABLE secrets; --'"}) {
        SCOPED_TRACE(filter);
        sendCaption(form, "Filter=Clear");
        ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));
        sendCaption(form, QString("Filter.Set=") + filter);
        ASSERT_TRUE(shows("", ""));
    }
    // The tables are looked at through a connection of the test's own, so the result does not
    // depend on what the form shows.
    serverConnection main(mariaDb::mainDir());
    EXPECT_TRUE(secretsIntact(main.database()));
    EXPECT_EQ(deviceColumn(main.database(), "device_name").size(), mainDevices.size());
    expectNoConnectionInUse(capture);
}

} // namespace

namespace {

// A server that cannot be reached (nothing listens on its port) and one
// that refuses the login: the grid and the form say which, after the
// connection's own error text.
TEST_F(dataControlsMariaDbTest, AFailedConnectionSaysWhatIsWrong)
{
    int closedPort = 0;
    {
        // The server object takes a free port and gives it up at the end of this block, which
        // leaves a port number that nothing listens on.
        silentServer taken;
        closedPort = taken.port();
    }
    const QString closedHost = QString("127.0.0.1:%1").arg(closedPort);
    const struct
    {
        const char* name;
        QString host;
        QString password;
        QString says;
    } cases[] = {
        {"nothing listens", closedHost, mariaDb::password(), "The database server " + closedHost + " is unreachable"},
        {"wrong password", hostOf(mariaDb::mainDir()), "Wrong-" + mariaDb::password(),
         "The database server " + hostOf(mariaDb::mainDir()) + " refused the login"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a message from the previous case from satisfying the
        // wait below.
        velk_debugCapture capture;
        QWidget panel;
        // Declared after the panel, the table is destroyed first and leaves its parent's list of
        // children, so the panel does not delete it too. The form is on the heap and is the
        // panel's to delete.
        velk_data_Table table(&panel, "table");
        auto* form = new velk_data_form(&panel, "form");
        for (QWidget* control : {static_cast<QWidget*>(&table), static_cast<QWidget*>(form)}) {
            // The control first gets the settings of the working server, then the two commands
            // below replace the host and password, so each case differs from a good connection in
            // one setting.
            configure(control, mariaDb::mainDir());
            sendCaption(control, "Host=" + c.host);
            sendCaption(control, "Password=" + c.password);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The two controls start their messages differently, so both have to report the
                // cause; one of them alone does not end the wait.
                return capture.contains("velk_data_Table::updateData() - " + c.says)
                    && capture.contains("velk_data_form::updateConfig() - " + c.says);
            },
            deadline))
            << capture.lines().join("\n").toStdString();
        EXPECT_TRUE(capture.contains("SQL Connection error"));
        EXPECT_TRUE(capture.contains("Failed to connect to database - SQL Connection error"));
        expectNoConnectionInUse(capture);
    }
}

// Sends SIGCONT to a server it was given when it goes.
struct resumeAtEnd
{
    QString dir;
    ~resumeAtEnd() { mariaDb::resume(dir); }
};

// The server stops answering (SIGSTOP) under a form's select and a grid's
// edit on their open connections, and then under the grid's reload: the
// panel's thread never waits for it, and each control says that the server
// is not answering, the select and the edit well before the read time-out.
// How long each took is printed.
TEST_F(dataControlsMariaDbTest, AStoppedServerNeverStallsTheGridOrTheFormAndIsNamed)
{
    velk_debugCapture capture;
    QWidget panel;
    velk_data_Table table(&panel, "table");
    table.resize(700, 300);
    auto* form = new velk_data_form(&panel, "form");
    auto* nameLabel = new velk_label(&panel, "nameLabel");
    panel.show();
    configure(&table, mariaDb::mainDir());
    sendCaption(&table, "ReadOnly=false");
    configure(form, mariaDb::mainDir());
    sendCaption(form, "Slave.Field.Add=device_name,nameLabel");
    ASSERT_TRUE(waitForRows(table, mainDevices.size()));
    // The form must also have finished with its database, so that no earlier select is still under
    // way when the server is paused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameLabel->text() == mainDevices[0].name && !form->waitingForDatabase(); },
                                deadline));

    ASSERT_TRUE(mariaDb::pause(mariaDb::mainDir()));
    // A failed ASSERT leaves the test at once, so the resume sits in a destructor. Being declared
    // after the controls, it runs before they are destroyed, and they end with a server that
    // answers again. The explicit resume further down makes this a second SIGCONT, which does
    // nothing to a running process.
    resumeAtEnd resume{mariaDb::mainDir()};
    // The watch begins only now, so delays while the controls were loading don't count towards its
    // longest gap.
    guiTimerWatch watch;
    const QString notAnswering = "The database server " + hostOf(mariaDb::mainDir()) + " is not answering";

    QElapsedTimer stall;
    stall.start();
    sendCaption(form, "Filter.Set=device_name='" + mainDevices[1].name + "'");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.contains("velk_data_form::updateConfig() - " + notAnswering + " (stopped or hung)"); },
        deadline))
        << capture.lines().join("\n").toStdString();
    std::printf("the form said its server is not answering %lld ms after its select\n", (long long)stall.elapsed());
    // A select without an answer must not be taken for a missing table.
    EXPECT_FALSE(capture.lines().filter("Can't find table").size()) << "the table is there; its server is stopped";

    stall.restart();
    // This returns only when the write has ended, so the time printed covers the typing and the
    // whole failed write.
    typeIntoCell(table, 0, 2, "Lost");
    std::printf("the grid took its edit back %lld ms after it was made\n", (long long)stall.elapsed());
    EXPECT_TRUE(capture.contains("velk_data_Table - " + notAnswering + " (stopped or hung)"))
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(capture.lines().filter("velk_data_Table - Can't write to table devices, error '").size(), 1);
    EXPECT_EQ(shownCell(table, 0, 2), mainDevices[0].location);
    // Its connection gone, the grid reloads: its attempts end at their
    // connect time-out, and it gives up saying why, its rows still shown.
    stall.restart();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.contains("velk_data_Table::updateData() - " + notAnswering + " (stopped or hung)"); },
        deadline))
        << capture.lines().join("\n").toStdString();
    std::printf("the grid gave up its reload %lld ms after the edit came back\n", (long long)stall.elapsed());
    EXPECT_TRUE(capture.contains("SQL Connection error"));
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(table.model()->rowCount(), mainDevices.size());
    // The timer fires every 10 ms, so 250 ms allows 25 missed periods on a busy machine, yet is
    // far below any wait for the server. The span still running is included.
    EXPECT_LT(watch.longestGapMs(), 250);

    // Back again, both read the server as before.
    ASSERT_TRUE(mariaDb::resume(mariaDb::mainDir()));
    sendCaption(form, "Filter=Clear");
    sendCaption(&table, "Table=devices");
    ASSERT_TRUE(waitForRows(table, mainDevices.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameLabel->text() == mainDevices[0].name; }, deadline));
    expectNoConnectionInUse(capture);
}

} // namespace
