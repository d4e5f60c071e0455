// "Get all fields" of the form edit dialog on the private MariaDB servers of
// the test run: the fields of the server's table, and the warning when the
// server is down.
#include "velk_data_form_edit.h"

#include "connectionHelpers.h"
#include "deviceTables.h"
#include "qstringPrinter.h"
#include "velk_modalDriver.h"
#include "velk_waitFor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <gtest/gtest.h>

namespace {

// Drives the real dialog from the click on its button to the rows it ends up with. Before each
// test the server is started and the devices table is made afresh over a connection that is gone
// before the dialog is used. Both tests then fill in the same login through one helper, click, and
// wait for the button to be enabled before they look at the result.
class formEditMariaDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QMARIADB", "test-form-fields");
            mariaDb::aimAt(database, mariaDb::mainDir());
            ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
            QString error;
            ASSERT_TRUE(createDeviceTables(database, sampleDevices(), &error)) << error.toStdString();
        }
        // A connection may be removed only when no QSqlDatabase object still refers to it, hence
        // the inner block above.
        QSqlDatabase::removeDatabase("test-form-fields");
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, so availability is asked again. The start
        // brings back the server that one test stops.
        if (mariaDb::available())
            mariaDb::start(mariaDb::mainDir());
    }

    static void aimAtServer(velk_data_form_edit& dialog)
    {
        // The drivers go in first, since a combo box that is not editable can select only text it
        // already lists.
        dialog.mainDb.driver->addItems(QSqlDatabase::drivers());
        dialog.mainDb.driver->setCurrentText("QMARIADB");
        dialog.mainDb.host->setText(QString("127.0.0.1:%1").arg(mariaDb::port(mariaDb::mainDir())));
        dialog.mainDb.database->setText(mariaDb::database());
        dialog.mainDb.user->setText(mariaDb::user());
        dialog.mainDb.password->setText(mariaDb::password());
        dialog.mainDb.table->setText("devices");
    }
};

TEST_F(formEditMariaDbTest, getAllFieldsListsTheServersTableFields)
{
    velk_data_form_edit dialog;
    aimAtServer(dialog);
    // A field bound beforehand keeps its place and its control: kind stays first with kindLabel,
    // is not added twice, and the other three follow in table order with no control.
    dialog.appendBinding("kind", "kindLabel");
    dialog.buttonGetFields->click();
    ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
    EXPECT_EQ(dialog.rows(), (QList<QPair<QString, QString>>{
                                 {"kind", "kindLabel"}, {"id", ""}, {"device_name", ""}, {"location", ""}}));
}

TEST_F(formEditMariaDbTest, withTheServerDownItSaysSoAndTheFieldsAreAddedByHand)
{
    ASSERT_TRUE(mariaDb::stop(mariaDb::mainDir()));
    velk_data_form_edit dialog;
    aimAtServer(dialog);
    QString text;
    // Set up before the click, so that the box is accepted when it appears and its text is kept
    // for the check below.
    velk_whenShown("QMessageBox", [&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    dialog.buttonGetFields->click();
    ASSERT_TRUE(velk_waitFor([&dialog] { return dialog.buttonGetFields->isEnabled(); }));
    EXPECT_EQ(text, "Can't connect to databaseYou will have to add fields manually.");
    EXPECT_TRUE(dialog.rows().isEmpty());
}

} // namespace
