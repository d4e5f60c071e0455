// The table, form and log controls against the private PostgreSQL servers of
// the run: a grid that edits the server's table in the order of its key, and
// all three controls living through their server's stop and start.
#include "chronicle.h"
#include "connectionHelpers.h"
#include "deviceTables.h"
#include "gridTableModel.h"
#include "qstringPrinter.h"
#include "sqlLogTable.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "velk_data_form_edit.h"
#include "velk_debugCapture.h"
#include "velk_label.h"
#include "velk_waitFor.h"
#include "logLbi.h"

#include <QComboBox>
#include <QPushButton>

#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tests drive the controls the way a user and a host program would, with caption commands and
// real mouse and key events, and then read the server through a separate connection to see what
// was really stored. One fixture brings the main server up with fresh device and log tables before
// each test and starts it again afterwards. The controls finish their database work later than the
// call that asks for it, so the tests poll for a visible result with the event loop running. The
// limit for each such wait is this number, in milliseconds.
constexpr int deadline = 60000;

QString hostOf(const QString& dir)
{
    return QString("127.0.0.1:%1").arg(postgres::port(dir));
}

// A connection of the test's own to one of the servers.
class serverConnection
{
public:
    // The connection name comes from the directory alone, so only one object per server may live
    // at a time: a second addDatabase under the same name would replace the first. A failed open
    // is seen through database().isOpen(), which SetUp asserts.
    explicit serverConnection(const QString& dir)
        : m_name("check:" + dir)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", m_name);
        postgres::aimAt(database, dir);
        database.open();
    }
    ~serverConnection()
    {
        // The handle here is a temporary that is gone by the end of the statement, so
        // removeDatabase finds no copy in use. For the same reason a caller must not keep a result
        // of database() longer than this object. Passing false keeps the lookup from opening the
        // connection.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

class dataControlsPostgresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, but TearDown still does,
        // which is why it asks for the servers again.
        if (!postgres::available())
            GTEST_SKIP() << "no PostgreSQL servers for this run";
        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        QString error;
        serverConnection main(postgres::mainDir());
        ASSERT_TRUE(main.database().isOpen()) << main.database().lastError().text().toStdString();
        ASSERT_TRUE(createDeviceTables(main.database(), devices, &error)) << error.toStdString();
        QList<logRow> rows;
        // The row for i = 4, for example, gets number 5, time 08:04, the name of devices[1] and
        // the text "entry 4". The common "entry " prefix is what the stop and start test counts
        // by.
        for (int i = 0; i < 20; ++i)
            rows.append({i + 1, QDateTime(QDate(2024, 3, 7), QTime(8, i)), 1, 0, devices[i % 3].name, "proc",
                         "ops", QString("entry %1").arg(i)});
        ASSERT_TRUE(createLogTables(main.database(), rows, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // A test that stops the server and then fails an assertion leaves it stopped, so it is
        // started here whatever the outcome.
        if (postgres::available())
            postgres::start(postgres::mainDir());
    }

    static void configure(QWidget* control, const QString& dir)
    {
        // The connection settings go first and the table last, so the table is named once
        // everything needed to reach it is known.
        sendCaption(control, "dbDriver=QPSQL");
        sendCaption(control, "Host=" + hostOf(dir));
        sendCaption(control, "Database=" + postgres::database());
        sendCaption(control, "User=" + postgres::user());
        sendCaption(control, "Password=" + postgres::password());
        sendCaption(control, "Table=devices");
    }

    static bool waitForRows(velk_data_Table& table, int rows)
    {
        // The cast is false for no model and for a model of another type, so rowCount is asked
        // only of a loaded grid model.
        return QTest::qWaitFor(
            [&] { return qobject_cast<gridTableModel*>(table.model()) && table.model()->rowCount() == rows; },
            deadline);
    }

    // The grid reads its table again: a new model with all the rows.
    static bool reload(velk_data_Table& table, int rows)
    {
        // The old model may already have the wanted number of rows, so counting alone would pass
        // at once. The QPointer turns null when that model is destroyed, which proves that the
        // rows counted belong to a new one.
        QPointer<QAbstractItemModel> previous = table.model();
        sendCaption(&table, "Table=devices");
        return QTest::qWaitFor([&] { return !previous && waitForRows(table, rows); }, deadline);
    }

    static QString shownCell(velk_data_Table& table, int row, int column)
    {
        return table.model()->index(row, column).data().toString();
    }

    static QStringList shownIds(velk_data_Table& table)
    {
        QStringList ids;
        for (int row = 0; row < table.model()->rowCount(); ++row)
            ids.append(shownCell(table, row, 0));
        return ids;
    }

    static void typeIntoCell(velk_data_Table& table, int row, int column, const QString& text)
    {
        // The click needs the cell inside the viewport, so the tests give the table a size that
        // shows the rows they edit. The click makes the cell current and F2 then opens its editor.
        const QRect cell = table.visualRect(table.model()->index(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(&table, Qt::Key_F2);
        // The view creates its editor as a child of the viewport and deletes it when editing ends,
        // so this pointer turning null is the sign that Return was handled.
        QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>();
        // An assertion in a helper leaves only the helper. The calling test goes on and fails at
        // its own later checks.
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, deadline));
        // The cell is written on the table's database thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !table.waitingForDatabase(); }, deadline));
    }

    static void expectNoStaleConnection(const velk_debugCapture& capture)
    {
        // Qt prints "still in use" when a connection is removed while a handle or query still
        // refers to it, and "Driver not loaded" when a query runs on a connection that is no
        // longer valid.
        for (const QString& line : capture.lines()) {
            EXPECT_FALSE(line.contains("still in use")) << line.toStdString();
            EXPECT_FALSE(line.contains("Driver not loaded")) << line.toStdString();
            EXPECT_FALSE(line.contains(postgres::password())) << line.toStdString();
        }
    }

    QList<deviceRow> devices = sampleDevices();
};

TEST_F(dataControlsPostgresTest, GridEditsInKeyOrderAndARefusedEditKeepsTheConnection)
{
    velk_debugCapture capture;
    velk_data_Table table;
    table.resize(700, 300);
    table.show();
    configure(&table, postgres::mainDir());
    sendCaption(&table, "ReadOnly=false");
    ASSERT_TRUE(waitForRows(table, devices.size()));
    // A quote and a backslash in the sample names show that text reaches the grid unchanged.
    EXPECT_EQ(shownCell(table, 2, 1), "O'Brien cam");
    EXPECT_EQ(shownCell(table, 3, 1), "back\\slash");

    // An updated row moves in the server's table; the grid keeps its key's order.
    typeIntoCell(table, 1, 2, "Gallery 2");
    typeIntoCell(table, 0, 2, "Hall");
    ASSERT_TRUE(reload(table, devices.size()));
    // Row 2 was written before row 1, so a read without an order could return 3, 4, 5, 6, 2, 1.
    EXPECT_EQ(shownIds(table), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(shownCell(table, 0, 2), "Hall");
    EXPECT_EQ(shownCell(table, 1, 2), "Gallery 2");

    // A refused edit (the table's check) is taken back and keeps the connection.
    capture.clear();
    typeIntoCell(table, 2, 3, "forbidden");
    EXPECT_EQ(capture.lines().filter("velk_data_Table - Can't write to table devices, error '").size(), 1)
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(shownCell(table, 2, 3), devices[2].kind);
    EXPECT_TRUE(capture.lines().filter("Connection lost").isEmpty()) << capture.lines().join("\n").toStdString();
    // An accepted edit straight after the refused one shows that the connection still works, and
    // the server is asked directly because the grid's own cell would not prove the write.
    typeIntoCell(table, 2, 2, "Studio C");
    serverConnection main(postgres::mainDir());
    EXPECT_EQ(deviceColumn(main.database(), "location").value(2), "Studio C");
    expectNoStaleConnection(capture);
}

// The server stops under a grid, a form and a log control, and starts again:
// each refuses or fails what it cannot do while the server is away, none
// keeps a model or query of the old connection, and each works again.
TEST_F(dataControlsPostgresTest, ControlsLiveThroughTheirServerStoppingAndStarting)
{
    velk_debugCapture capture;
    QWidget panel;
    // The table is on the stack but declared after the panel, so it is destroyed first and leaves
    // the panel's children before the panel deletes the others.
    velk_data_Table table(&panel, "table");
    table.resize(700, 300);
    auto* form = new velk_data_form(&panel, "form");
    auto* nameLabel = new velk_label(&panel, "nameLabel");
    auto* log = new chronicle(&panel, "log", Qt::WindowFlags());
    panel.show();
    configure(&table, postgres::mainDir());
    sendCaption(&table, "ReadOnly=false");
    configure(form, postgres::mainDir());
    sendCaption(form, "Slave.Field.Add=device_name,nameLabel");
    for (const QString& command : {QString("dbEnable_reserve=false"), QString("dbEnable=true"), QString("dbDriver=QPSQL"),
                                   "Database=" + postgres::database(), "User=" + postgres::user(),
                                   "Password=" + postgres::password(), "Host=" + hostOf(postgres::mainDir())}) {
        QString text = command;
        log->setCaption(text);
    }
    // Only rows starting with "entry " are counted, so other lines the log may show do not disturb
    // the number. The cast requires each top-level item to be a logLbi.
    const auto logShows = [log](int entries) {
        return QTest::qWaitFor(
            [&] {
                int shown = 0;
                for (int row = 0; row < log->topLevelItemCount(); ++row)
                    shown += static_cast<logLbi*>(log->topLevelItem(row))->logText().startsWith("entry ") ? 1 : 0;
                return shown == entries;
            },
            deadline);
    };
    ASSERT_TRUE(waitForRows(table, devices.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameLabel->text() == devices[0].name; }, deadline));
    ASSERT_TRUE(logShows(20));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(postgres::stop(postgres::mainDir()));
        typeIntoCell(table, 0, 2, "Lost");
        // The refused text "Lost" must give way to the last stored value: the sample location in
        // round 0, and in round 1 "Back 0", which round 0 wrote after its restart.
        EXPECT_EQ(shownCell(table, 0, 2), round == 0 ? devices[0].location : "Back " + QString::number(round - 1));
        sendCaption(form, "Filter.Set=device_name='" + devices[4].name + "'");
        QString maxShow = QString("MaxShow=%1").arg(30 + round); // more than shown: a reload
        log->setCaption(maxShow);
        // The grid gives up after its attempts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains("SQL Connection error"); }, deadline))
            << capture.lines().join("\n").toStdString();
        // What the grid showed stays in view.
        ASSERT_NE(table.model(), nullptr);
        EXPECT_EQ(table.model()->rowCount(), devices.size());
        QTest::qWait(100);

        ASSERT_TRUE(postgres::start(postgres::mainDir()));
        // Cleared after the restart, so the check at the end of the round sees only what was
        // printed since the server came back.
        capture.clear();
        ASSERT_TRUE(reload(table, devices.size()));
        typeIntoCell(table, 0, 2, "Back " + QString::number(round));
        {
            // The scope closes the test's own connection before the next round stops the server.
            serverConnection main(postgres::mainDir());
            EXPECT_EQ(deviceColumn(main.database(), "location").value(0), "Back " + QString::number(round));
        }
        // The filter sent during the stop asked for devices[4]. Asking now for devices[1] or
        // devices[5] makes the label's text proof of a query run after the restart.
        const deviceRow& shown = devices[round == 0 ? 1 : 5];
        sendCaption(form, "Filter.Set=device_name='" + shown.name + "'");
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameLabel->text() == shown.name; }, deadline));
        QString more = QString("MaxShow=%1").arg(40 + round);
        log->setCaption(more);
        ASSERT_TRUE(logShows(20)) << capture.lines().join("\n").toStdString();
        expectNoStaleConnection(capture);
    }
}

// "Get all fields" of the form's edit dialog reads the server's table.
TEST_F(dataControlsPostgresTest, FormEditDialogListsTheServersTableFields)
{
    velk_data_form_edit dialog;
    dialog.mainDb.driver->addItems(QSqlDatabase::drivers());
    dialog.mainDb.driver->setCurrentText("QPSQL");
    dialog.mainDb.host->setText(hostOf(postgres::mainDir()));
    dialog.mainDb.database->setText(postgres::database());
    dialog.mainDb.user->setText(postgres::user());
    dialog.mainDb.password->setText(postgres::password());
    dialog.mainDb.table->setText("devices");
    // The bound field stays first with its control and is not listed again; the table's other
    // fields follow in table order.
    dialog.appendBinding("kind", "kindLabel");
    dialog.buttonGetFields->click();
    ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
    EXPECT_EQ(dialog.rows(), (QList<QPair<QString, QString>>{
                                 {"kind", "kindLabel"}, {"id", ""}, {"device_name", ""}, {"location", ""}}));
}

} // namespace
