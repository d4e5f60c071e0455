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

#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int deadline = 60000;

QString hostOf(const QString& dir)
{
    return QString("127.0.0.1:%1").arg(mariaDb::port(dir));
}

// A connection of the test's own to one of the servers.
class serverConnection
{
public:
    explicit serverConnection(const QString& dir)
        : m_name("check:" + dir)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QMARIADB", m_name);
        mariaDb::aimAt(database, dir);
        database.open();
    }
    ~serverConnection()
    {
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
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        ASSERT_TRUE(mariaDb::start(mariaDb::reserveDir()));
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
        if (mariaDb::available()) {
            mariaDb::start(mariaDb::mainDir());
            mariaDb::start(mariaDb::reserveDir());
        }
    }

    static void configure(QWidget* control, const QString& dir)
    {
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
        const QRect cell = table.visualRect(table.model()->index(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(&table, Qt::Key_F2);
        QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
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
    EXPECT_EQ(shownCell(table, 2, 1), "O'Brien cam");
    EXPECT_EQ(shownCell(table, 3, 1), "back\\slash");

    typeIntoCell(table, 1, 2, "Gallery 2");
    {
        serverConnection main(mariaDb::mainDir());
        EXPECT_EQ(deviceColumn(main.database(), "location").value(1), "Gallery 2");
    }

    // The main server goes away: an edit cannot be written and is taken back.
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    typeIntoCell(table, 0, 2, "Lost");
    EXPECT_EQ(capture.lines().filter("velk_data_Table - Can't write to table devices, error '").size(), 1)
        << capture.lines().join("\n").toStdString();
    EXPECT_EQ(shownCell(table, 0, 2), mainDevices[0].location);
    // The grid makes its connection again, gives up after three attempts and
    // keeps showing what it showed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains("SQL Connection error"); }, deadline))
        << capture.lines().join("\n").toStdString();
    ASSERT_NE(table.model(), nullptr);
    EXPECT_EQ(table.model()->rowCount(), mainDevices.size());
    EXPECT_EQ(shownCell(table, 1, 2), "Gallery 2");

    // Taken to the reserve server, the grid works there.
    sendCaption(&table, "Host=" + hostOf(mariaDb::reserveDir()));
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
    const auto shows = [&](const QString& name, const QString& location) {
        return QTest::qWaitFor([&] { return nameLabel->text() == name && locationLabel->text() == location; },
                               deadline);
    };
    ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));

    // Quotes and backslashes in a device's name, as the log control writes it.
    for (const deviceRow& device : {mainDevices[2], mainDevices[3], mainDevices[4]}) {
        SCOPED_TRACE(device.name.toStdString());
        QString quoted = device.name;
        quoted.replace("'", "''");
        sendCaption(form, "Filter.Set=device_name='" + quoted + "'");
        ASSERT_TRUE(shows(device.name, device.location));
    }

    for (const char* filter : {"device_name='x' OR 1=1", "device_name=(SELECT secret FROM secrets)",
                               "device_name='x'; DROP TABLE secrets", "device_name='x' -- y"}) {
        SCOPED_TRACE(filter);
        sendCaption(form, "Filter=Clear");
        ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));
        sendCaption(form, QString("Filter.Set=") + filter);
        ASSERT_TRUE(shows("", ""));
    }
    for (const char* filter : {"device_name='x\\'' OR ''1''=''1'", "device_name='x\\'; DROP TABLE secrets; --'"}) {
        SCOPED_TRACE(filter);
        sendCaption(form, "Filter=Clear");
        ASSERT_TRUE(shows(mainDevices[0].name, mainDevices[0].location));
        sendCaption(form, QString("Filter.Set=") + filter);
        ASSERT_TRUE(shows("", ""));
    }
    serverConnection main(mariaDb::mainDir());
    EXPECT_TRUE(secretsIntact(main.database()));
    EXPECT_EQ(deviceColumn(main.database(), "device_name").size(), mainDevices.size());
    expectNoConnectionInUse(capture);
}

} // namespace
