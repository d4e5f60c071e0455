// The table and form edit dialogs by themselves: their widgets, the form's
// field list and its "Get all fields" from a real SQLite database through
// the dialog's own connection worker, and their help pages.
#include "velk_data_form_edit.h"
#include "velk_data_table_edit.h"

#include "editDialogProbe.h"
#include "deviceTables.h"
#include "qstringPrinter.h"
#include "velk_debugCapture.h"
#include "velk_helpViewer.h"
#include "velk_modalDriver.h"
#include "velk_waitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// These tests build the edit dialogs without any control behind them and reach their widgets by
// object name, so the names and texts compared here are part of what the dialogs must keep. The
// field list is tested first by hand editing and then by reading a temporary SQLite file. That
// read runs in the background: the press disables the button, and the tests wait for it to be
// enabled again before they look at the rows. Captured debug lines show the messages and shutdown
// steps that leave no trace in the widgets.
TEST(tableEditDialog, showsItsWidgetsByNameWithTheirTexts)
{
    velk_data_table_edit dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Maridel\xe2\x84\xa2 Database Table "));
    // Each entry is an object name, the widget's class and its text, with an empty text for fields
    // and lists that start blank.
    expectWidgets(&dialog, {
        {"groupId", "QGroupBox", "ID"},
        {"nameEdit", "QLineEdit", ""},
        {"groupDatabase", "QGroupBox", "Database Connection"},
        {"labelDatabase", "QLabel", "Database"},
        {"database", "QLineEdit", ""},
        {"labelHostName", "QLabel", "Host"},
        {"hostName", "QLineEdit", ""},
        {"labelUsername", "QLabel", "User Name"},
        {"username", "QLineEdit", ""},
        {"labelPassword", "QLabel", "Password"},
        {"password", "QLineEdit", ""},
        {"labelTable", "QLabel", "Table"},
        {"table", "QLineEdit", ""},
        {"labelDriver", "QLabel", "Driver"},
        {"driver", "QComboBox", ""},
        {"readOnly", "QCheckBox", "Read Only"},
        {"button_help", "QPushButton", "&Help"},
        {"buttonOk", "QPushButton", "&OK"},
        {"buttonCancel", "QPushButton", "&Cancel"},
    });
    // The shortcut comes from the ampersand in "&Help", so changing that text changes the key as
    // well.
    EXPECT_EQ(child<QPushButton>(&dialog, "button_help")->shortcut(), QKeySequence("Alt+H"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "password")->echoMode(), QLineEdit::Password) << "never shown as typed";
    // From here on the dialog is filled only for the screenshot, and nothing more is asserted.
    child<QLineEdit>(&dialog, "nameEdit")->setText("devicesGrid");
    child<QLineEdit>(&dialog, "database")->setText("../data/demo_log.sqlite");
    child<QLineEdit>(&dialog, "table")->setText("devices");
    child<QComboBox>(&dialog, "driver")->addItems(QSqlDatabase::drivers());
    child<QComboBox>(&dialog, "driver")->setCurrentText("QSQLITE");
    child<QCheckBox>(&dialog, "readOnly")->setChecked(true);
    dialog.show();
    velk_keepScreenshot(&dialog, "tableEdit");
}

TEST(formEditDialog, showsItsWidgetsByNameWithTheirTexts)
{
    velk_data_form_edit dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Maridel\xe2\x84\xa2 Database Form"));
    auto* tabs = child<QTabWidget>(&dialog, "tabWidget");
    // An assertion rather than an expectation, since the tab texts below are read by index.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Field Chooser");
    expectWidgets(&dialog, {
        {"groupId", "QGroupBox", "ID"},
        {"nameEdit", "QLineEdit", ""},
        {"groupMainDb", "QGroupBox", "Database Connection - Main"},
        {"labelDatabase", "QLabel", "Database"},
        {"database", "QLineEdit", ""},
        {"labelHostName", "QLabel", "Host"},
        {"hostName", "QLineEdit", ""},
        {"labelUsername", "QLabel", "User Name"},
        {"username", "QLineEdit", ""},
        {"labelPassword", "QLabel", "Password"},
        {"password", "QLineEdit", ""},
        {"labelTable", "QLabel", "Table"},
        {"table", "QLineEdit", ""},
        {"labelDriver", "QLabel", "Driver"},
        {"driver", "QComboBox", ""},
        {"groupReserveDb", "QGroupBox", "Database Connection - Reserve"},
        {"labelDatabase_reserve", "QLabel", "Database"},
        {"database_reserve", "QLineEdit", ""},
        {"labelHostName_reserve", "QLabel", "Host"},
        {"hostName_reserve", "QLineEdit", ""},
        {"labelUsername_reserve", "QLabel", "User Name"},
        {"username_reserve", "QLineEdit", ""},
        {"labelPassword_reserve", "QLabel", "Password"},
        {"password_reserve", "QLineEdit", ""},
        {"labelTable_reserve", "QLabel", "Table"},
        {"table_reserve", "QLineEdit", ""},
        {"labelDriver_reserve", "QLabel", "Driver"},
        {"driver_reserve", "QComboBox", ""},
        {"groupFilter", "QGroupBox", "Database FiIter"},
        {"dbFilter", "QLineEdit", ""},
        {"groupSlaves", "QGroupBox", "Slave Buttons"},
        {"displayList", "QTreeWidget", ""},
        {"buttonAdd", "QPushButton", "Add"},
        {"buttonDel", "QPushButton", "Delete"},
        {"buttonGetFields", "QPushButton", "Get all fields"},
        {"button_help", "QPushButton", "&Help"},
        {"buttonOk", "QPushButton", "&OK"},
        {"buttonCancel", "QPushButton", "&Cancel"},
    });
    // These three keys come from the ampersands in the button texts, so two buttons sharing a
    // letter would make the key ambiguous.
    EXPECT_EQ(child<QPushButton>(&dialog, "button_help")->shortcut(), QKeySequence("Alt+H"));
    EXPECT_EQ(child<QPushButton>(&dialog, "buttonOk")->shortcut(), QKeySequence("Alt+O"));
    EXPECT_EQ(child<QPushButton>(&dialog, "buttonCancel")->shortcut(), QKeySequence("Alt+C"));
    for (const char* name : {"password", "password_reserve"})
        EXPECT_EQ(child<QLineEdit>(&dialog, name)->echoMode(), QLineEdit::Password) << name;
    EXPECT_FALSE(child<QWidget>(&dialog, "groupReserveDb")->isEnabled()) << "the form has no reserve database";

    auto* list = child<QTreeWidget>(&dialog, "displayList");
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "Field Name");
    EXPECT_EQ(list->headerItem()->text(1), "Button");
    EXPECT_TRUE(list->allColumnsShowFocus());
    EXPECT_FALSE(child<QPushButton>(&dialog, "buttonDel")->isEnabled()) << "nothing chosen to delete yet";
    EXPECT_TRUE(child<QPushButton>(&dialog, "buttonGetFields")->isEnabled());

    // Sample values for the screenshot only. The driver choice takes effect just where QMARIADB is
    // among the installed drivers, and no check depends on it.
    child<QLineEdit>(&dialog, "nameEdit")->setText("deviceForm");
    child<QLineEdit>(&dialog, "database")->setText("velk_log");
    child<QLineEdit>(&dialog, "hostName")->setText("db1:3306");
    child<QLineEdit>(&dialog, "username")->setText("velk");
    child<QLineEdit>(&dialog, "password")->setText("s3cret");
    child<QLineEdit>(&dialog, "table")->setText("devices");
    child<QComboBox>(&dialog, "driver")->addItems(QSqlDatabase::drivers());
    child<QComboBox>(&dialog, "driver")->setCurrentText("QMARIADB");
    child<QLineEdit>(&dialog, "dbFilter")->setText("device_name='RTR_MAIN'");
    dialog.show();
    velk_keepScreenshot(&dialog, "formEdit_general");
}

TEST(formEditDialog, rowsAreAddedEditedInPlaceAndDeleted)
{
    velk_data_form_edit dialog;
    // The list is on the second tab, which has to be in front and shown before mouse clicks can
    // reach its cells and open editors.
    dialog.tabWidget->setCurrentIndex(1);
    dialog.show();
    auto* list = child<QTreeWidget>(&dialog, "displayList");
    auto* del = child<QPushButton>(&dialog, "buttonDel");

    dialog.appendBinding("device_name", "deviceLabel");
    child<QPushButton>(&dialog, "buttonAdd")->click();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Add appends a row with the placeholder " - " as its field name and no control name.
    EXPECT_EQ(dialog.rows().last(), qMakePair(QString(" - "), QString()));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1)) << "the new row is chosen";

    // Beside the rows: nothing to delete.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 5));
    EXPECT_FALSE(del->isEnabled());

    pressCell(list, 1, 0);
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(editing(list, 1, 0)) << "a row added by hand has its field name edited";
    // Pressing a cell in another row moves the editor there, so the one opened in row 1 must be
    // gone.
    pressCell(list, 0, 1);
    EXPECT_TRUE(editing(list, 0, 1));
    EXPECT_FALSE(editing(list, 1, 0));

    // Row 0 holds the deviceLabel binding, so deleting it leaves only the placeholder row.
    list->setCurrentItem(list->topLevelItem(0));
    del->click();
    EXPECT_EQ(dialog.rows(), (QList<QPair<QString, QString>>{{" - ", ""}}));
    // clearSelection drops the selection but leaves the current item as it is, so a current row
    // alone must not be enough for a delete.
    list->clearSelection();
    del->click();
    EXPECT_EQ(dialog.rows().size(), 1) << "with no row chosen nothing goes";
}

// The devices table (id, device_name, location, kind) in a SQLite file.
class formFieldsTest : public ::testing::Test
{
protected:
    // The file is written anew for each test, so what one test does to it cannot reach another.
    void SetUp() override { ASSERT_TRUE(makeSqliteDevices(file(), sampleDevices(), &error)) << error.toStdString(); }
    QString file() const { return dir.filePath("devices.sqlite"); }
    // The dialog set to read `table` from the devices database.
    void aimAt(velk_data_form_edit& dialog, const QString& table)
    {
        // The driver list has to be filled first, because setCurrentText on a combo box that is
        // not editable ignores a text it does not hold.
        fillDriverChoice(dialog);
        dialog.mainDb.driver->setCurrentText("QSQLITE");
        dialog.mainDb.database->setText(file());
        dialog.mainDb.table->setText(table);
    }
    // Kept apart from aimAt so that a test can choose a driver and still leave the database
    // unnamed.
    static void fillDriverChoice(velk_data_form_edit& dialog) { dialog.mainDb.driver->addItems(QSqlDatabase::drivers()); }

    // The directory and the database file in it are removed with the fixture, after the dialogs
    // and readers local to the test body have closed.
    QTemporaryDir dir;
    QString error;
};

TEST_F(formFieldsTest, getAllFieldsListsTheTablesFieldsInItsOrderOnce)
{
    velk_data_form_edit dialog;
    aimAt(dialog, "devices");
    // One binding matches a table field exactly and the other differs from device_name in letter
    // case only, so the two show which comparison decides what is skipped.
    dialog.appendBinding("location", "locationLabel");
    dialog.appendBinding("Device_Name", "");
    velk_debugCapture debug;
    auto* get = child<QPushButton>(&dialog, "buttonGetFields");
    get->click();
    EXPECT_TRUE(debug.contains("Request to get all fields"));
    // This holds because the click returns before the result is handled; the wait below runs the
    // event loop that lets it arrive.
    EXPECT_FALSE(get->isEnabled()) << "until the fields are in";
    ASSERT_TRUE(velk_waitFor([get] { return get->isEnabled(); }));
    // The table gives id, device_name, location and kind. The location row is already there and is
    // skipped, while device_name does not equal "Device_Name", so three fields are added to the
    // two bindings.
    const QList<QPair<QString, QString>> expected{
        {"location", "locationLabel"}, {"Device_Name", ""}, {"id", ""}, {"device_name", ""}, {"kind", ""}};
    EXPECT_EQ(dialog.rows(), expected) << "a field listed with the same name, letter case included, is skipped";

    get->click();
    ASSERT_TRUE(velk_waitFor([get] { return get->isEnabled(); }));
    EXPECT_EQ(dialog.rows(), expected) << "pressed again, nothing is listed twice";

    // The names read from the database stay; their controls can be named.
    dialog.tabWidget->setCurrentIndex(1);
    dialog.show();
    auto* list = child<QTreeWidget>(&dialog, "displayList");
    // Row 2 is id, the first field added by the read. Its name is fixed, unlike that of a row made
    // with Add, but its control column can still be edited.
    pressCell(list, 2, 0);
    EXPECT_FALSE(editing(list, 2, 0));
    pressCell(list, 2, 1);
    EXPECT_TRUE(editing(list, 2, 1));
    velk_keepScreenshot(&dialog, "formEdit_fields");
}

TEST_F(formFieldsTest, aTableNamedInAnotherLetterCaseIsTheTableTheDatabaseLists)
{
    velk_data_form_edit dialog;
    aimAt(dialog, "DEVICES");
    dialog.buttonGetFields->click();
    ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
    // The four fields id, device_name, location and kind, found although the table was asked for
    // as "DEVICES".
    EXPECT_EQ(dialog.rows().size(), 4);
}

TEST_F(formFieldsTest, aTableTheDatabaseDoesNotHaveGivesNoFieldsAndSaysSo)
{
    const struct
    {
        // Label for the trace, so that a failure tells which case it belongs to.
        const char* name;
        const char* table;
    } rows[] = {{"missing", "players"}, {"SQL in the name", "devices; DROP TABLE devices"}, {"empty", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new dialog and a new capture for each case, so rows or messages left from the case
        // before cannot satisfy the checks.
        velk_data_form_edit dialog;
        aimAt(dialog, row.table);
        velk_debugCapture debug;
        dialog.buttonGetFields->click();
        ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
        EXPECT_TRUE(dialog.rows().isEmpty());
        // The message repeats the table name exactly as typed, also when it is empty or holds SQL.
        EXPECT_TRUE(debug.contains(QStringLiteral("velk_data_form_edit: the database has no table \"%1\"").arg(row.table)));
    }
    // One of the names carried a DROP TABLE, so the file is opened again to see that the devices
    // table still has each of its rows.
    sqliteReader reader(file());
    EXPECT_TRUE(secretsIntact(reader.database()));
    EXPECT_EQ(deviceColumn(reader.database(), "device_name").size(), sampleDevices().size());
}

TEST_F(formFieldsTest, withNoDatabaseReachableItSaysSoAtTheFirstPollAfterTheWorkerEnds)
{
    velk_data_form_edit dialog;
    fillDriverChoice(dialog);
    dialog.mainDb.driver->setCurrentText("QSQLITE"); // and no database named
    dialog.mainDb.table->setText("devices");
    QString title, text;
    QElapsedTimer pressed;
    // Stays negative if the message box never appears, and then the check against 200 fails as
    // well.
    qint64 shownAfter = -1;
    // Set up before the click, because the box comes while the test is already waiting. The
    // handler writes to locals of this test by reference and accepts the box so that it does not
    // stay open.
    velk_whenShown("QMessageBox", [&](QWidget* box) {
        shownAfter = pressed.elapsed();
        title = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        velk_keepScreenshot(box, "formEdit_noDatabase");
        static_cast<QMessageBox*>(box)->accept();
    });
    // Started directly before the click, so the time measured in the handler runs from the press
    // to the box, in milliseconds.
    pressed.start();
    dialog.buttonGetFields->click();
    ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
    EXPECT_EQ(title, "Database Form");
    EXPECT_EQ(text, "Can't connect to databaseYou will have to add fields manually.");
    EXPECT_GE(shownAfter, 200) << "not before the first poll";
    EXPECT_TRUE(dialog.rows().isEmpty());
}

TEST_F(formFieldsTest, theDialogEndsItsWorkerAndClosesItsConnection)
{
    QString name;
    velk_debugCapture debug;
    {
        // The inner scope destroys the dialog while the debug capture is still alive, so the lines
        // printed during its shutdown can be checked.
        velk_data_form_edit dialog;
        aimAt(dialog, "devices");
        dialog.buttonGetFields->click();
        ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
        const QStringList created = debug.lines().filter("dbConnection::dbConnection() created db: Database");
        ASSERT_EQ(created.size(), 1);
        // section with -1 takes what follows the last space, so this relies on the message ending
        // in the connection name. The next check confirms that the text really names a registered
        // connection.
        name = created.first().section(' ', -1);
        EXPECT_TRUE(QSqlDatabase::contains(name));
        // Drops the lines of the read itself, so that only those from the dialog's destruction are
        // compared below.
        debug.clear();
    }
    // The order matters as much as the texts: the thread is told to stop, then waited for, and
    // only then is the connection object deleted, since deleting it earlier could take it away
    // from a thread still using it.
    EXPECT_EQ(debug.lines().filter(QRegularExpression("connection")),
              (QStringList{"stop the connection thread", "wait for connection thread to terminate",
                           "delete connection object"}));
    EXPECT_FALSE(QSqlDatabase::contains(name)) << "the dialog's connection is closed with it";
}

TEST(dataEditDialogs, showTheirControlsHelpPages)
{
    const struct
    {
        const char* name;
        // A factory instead of a finished dialog, because both loops below need one of their own.
        std::function<QDialog*()> make;
        const char* title;
        const char* picture;
    } dialogs[] = {
        {"table", [] { return new velk_data_table_edit; }, "Help - The database table control (velk_data_Table)",
         "helpViewer_velk_data_table"},
        {"form", [] { return new velk_data_form_edit; }, "Help - The database form control (velk_data_form)",
         "helpViewer_velk_data_form"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QDialog> dialog(d.make());
        auto* button = child<QPushButton>(dialog.get(), "button_help");
        ASSERT_TRUE(button->isEnabled()) << "the facility ships the page";
        button->click();
        // The viewer is found as a child of the dialog, so it is destroyed together with it at the
        // end of each pass and needs no separate cleanup.
        auto* viewer = dialog->findChild<velk_helpViewer*>();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->windowTitle(), d.title);
        velk_keepScreenshot(viewer, d.picture);
    }
    // The dialogs are made again while this object exists, since the first loop needs the help
    // page present and the second needs it absent. Without a page the button must be disabled from
    // the start.
    facilityWithoutHelp bare;
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QDialog> dialog(d.make());
        EXPECT_FALSE(child<QPushButton>(dialog.get(), "button_help")->isEnabled());
    }
}

} // namespace
