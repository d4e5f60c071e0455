// Database passwords kept in the facility's secrets file, against the private
// MariaDB server of the run, which takes no connection without its password:
// a panel that holds the password in the clear works and says so once, design
// mode's Save moves it into the secrets file, and the panel saved holds only
// the reference, with which its controls connect again.
#include "connectionHelpers.h"
#include "deviceTables.h"
#include "gridTableModel.h"
#include "panelControlMark.h"
#include "panelDesigner.h"
#include "panelFile.h"
#include "panelPasswords.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "velk_debugCapture.h"
#include "velk_modalDriver.h"
#include "velk_scratchFacility.h"
#include "velk_secret.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// In milliseconds, so one minute. QTest::qWaitFor returns as soon as its condition holds, so only
// a failing wait takes this long.
constexpr int deadline = 60000;

// Gives the test a device table on the MariaDB server of the run and a scratch facility of its
// own. The rows in devices go into the table, and their number tells later whether a control has
// connected and loaded.
class secretPasswordMariaDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without
        // MariaDB reports a skip and not a failure.
        if (!mariaDb::available())
            GTEST_SKIP() << "no MariaDB servers for this run";
        ASSERT_TRUE(mariaDb::start(mariaDb::mainDir()));
        {
            // The inner block ends the life of this handle before removeDatabase below. Qt warns
            // and leaves queries unusable when a connection is removed while a QSqlDatabase still
            // refers to it.
            QSqlDatabase database = QSqlDatabase::addDatabase("QMARIADB", "secret-setup");
            mariaDb::aimAt(database, mariaDb::mainDir());
            ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
            QString error;
            ASSERT_TRUE(createDeviceTables(database, devices, &error)) << error.toStdString();
            database.close();
        }
        QSqlDatabase::removeDatabase("secret-setup");
        ASSERT_TRUE(root.isValid());
    }

    // The panel's controls, built from its file as the panel runtime builds them.
    struct builtPanel
    {
        // Parent of both controls, so its destructor deletes them; grid and form only point to
        // them and must not be deleted apart.
        QWidget panel;
        velk_data_Table* grid = nullptr;
        velk_data_form* form = nullptr;
        QWidgetList controls() const { return {grid, form}; }
    };
    // Returns nothing and fills made because the ASSERT macros need a void function. The file must
    // describe exactly two controls, the table first and the form second, as the array below pairs
    // them with the descriptions by index.
    static void build(const QString& file, builtPanel* made)
    {
        velk_panelDescription description;
        QString error;
        ASSERT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
        ASSERT_EQ(description.controls.size(), 2);
        made->grid = new velk_data_Table(&made->panel);
        made->form = new velk_data_form(&made->panel);
        QWidget* controls[] = {made->grid, made->form};
        for (int i = 0; i < 2; ++i) {
            controls[i]->setObjectName(description.controls[i].name);
            velk_markPanelIndex(controls[i], i);
            // The commands go out in file order, the connection settings before Table, as
            // panelFile writes them.
            for (const QString& command : description.controls[i].commands)
                sendCaption(controls[i], command);
        }
        made->panel.resize(700, 300);
        made->panel.show();
    }
    // Processes events until the table has a gridTableModel with the wanted number of rows. The
    // cast comes first because the table may have no model yet, or one of another type; it then
    // yields null and rowCount is not called.
    static bool waitForRows(velk_data_Table* table, int rows)
    {
        return QTest::qWaitFor(
            [&] { return qobject_cast<gridTableModel*>(table->model()) && table->model()->rowCount() == rows; },
            deadline);
    }

    // Writes a panel file whose two controls share the same connection settings and returns its
    // path. The file is truncated first, so a second call replaces the panel.
    QString panelFile(const QString& password) const
    {
        // The port fills %1 first; the remaining three values are then put in by a single arg
        // call. A percent sign followed by a digit in the password is therefore not taken for
        // another place to fill.
        const QString settings = QStringLiteral("    <command>dbDriver=QMARIADB</command>\n"
                                                "    <command>Host=127.0.0.1:%1</command>\n"
                                                "    <command>Database=%2</command>\n"
                                                "    <command>User=%3</command>\n"
                                                "    <command>Password=%4</command>\n"
                                                "    <command>Table=devices</command>\n")
                                     .arg(mariaDb::port(mariaDb::mainDir()))
                                     .arg(mariaDb::database(), mariaDb::user(), password);
        const QString file = root.path() + "/devices.velk_ui";
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both %1 marks are replaced by the one arg call, which gives the table and the form
        // identical commands.
        out.write(QStringLiteral("<panel width=\"700\" height=\"300\">\n"
                                 "  <control type=\"velk_data_Table\" name=\"grid\" x=\"0\" y=\"0\" width=\"600\" height=\"150\">\n"
                                 "%1  </control>\n"
                                 "  <control type=\"velk_data_form\" name=\"deviceForm\" x=\"0\" y=\"200\" width=\"200\" height=\"40\">\n"
                                 "%1  </control>\n"
                                 "</panel>\n")
                      .arg(settings)
                      .toUtf8());
        return file;
    }

    QList<deviceRow> devices = sampleDevices();
    velk_scratchFacility root; // its secrets file lies in config/
};

// A file that can't be opened reads as empty, which then fails the comparisons of the caller.
QByteArray readFile(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Follows one password through three stages: in the clear, moved by Save, and used through its
// reference by a panel built anew from the saved file. The last part tries a reference that has no
// entry.
TEST_F(secretPasswordMariaDbTest, APasswordMovedOutOfThePanelConnectsByItsReference)
{
    const QString password = mariaDb::password();
    // Every string contains the empty string, so without a real password the later checks that it
    // appears nowhere could not work.
    ASSERT_FALSE(password.isEmpty());
    const QString file = panelFile(password);
    velk_debugCapture capture;
    QString saved;
    {
        // In the clear it still works, and the host says so once for the panel.
        builtPanel clear;
        build(file, &clear);
        ASSERT_TRUE(waitForRows(clear.grid, devices.size()));
        panelSayClearPasswords(file, clear.controls());
        const QString line = QStringLiteral("velk-panel-host: the panel %1 holds a database password in the clear "
                                            "(grid: Password, deviceForm: Password); put it into the secrets file %2 "
                                            "as a line NAME=PASSWORD and give Password=secret:NAME instead, or save "
                                            "the panel in design mode, which offers to move it")
                                 .arg(file, velk_secretsFile());
        // Comparing with a list of one line checks the count as well as the wording: two controls
        // with clear passwords still give a single message.
        EXPECT_EQ(capture.lines().filter("in the clear"), QStringList{line});

        // Save offers to move it; the designer takes the offer.
        panelDesigner designer(&clear.panel, file, clear.controls());
        QString offer;
        // Has to be set up before saveWithMessage, which shows the box and waits for its answer.
        // The handler notes the text for the check below and presses the button by its caption.
        velk_whenShown("QMessageBox", [&offer](QWidget* shown) {
            auto* box = static_cast<QMessageBox*>(shown);
            offer = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == "Move")
                    button->click();
            }
        });
        ASSERT_TRUE(designer.saveWithMessage());
        EXPECT_EQ(offer, "The panel holds database passwords in the clear (grid: Password, deviceForm: Password). Move "
                         "them into the facility's secrets file " + velk_secretsFile()
                             + ", so that the panel file holds only references to them?");
        saved = QString::fromUtf8(readFile(file));
    }
    EXPECT_FALSE(saved.contains(password)) << saved.toStdString();
    // The secret's name joins the panel file's base name and the control's name: devices.velk_ui
    // and grid give devices_grid.
    EXPECT_TRUE(saved.contains("<command>Password=secret:devices_grid</command>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<command>Password=secret:devices_deviceForm</command>")) << saved.toStdString();
    // Each control gets an entry of its own, even though both passwords are the same here.
    EXPECT_EQ(QString::fromUtf8(readFile(velk_secretsFile())),
              "devices_grid=" + password + "\ndevices_deviceForm=" + password + "\n");
    // The mask leaves just the read bits of group and others, and neither may be set on a file
    // that holds passwords.
    EXPECT_EQ(QFile::permissions(velk_secretsFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Built again from the file: it connects by the reference, answers the
    // reference, and has nothing to say about passwords.
    capture.clear();
    builtPanel referenced;
    build(file, &referenced);
    ASSERT_TRUE(waitForRows(referenced.grid, devices.size()));
    // The answer must carry the reference as written, not the password it stands for, since such
    // answers are what a panel's settings can be read from.
    EXPECT_TRUE(sendCaption(referenced.grid, "return=all").contains("Password=secret:devices_grid\n"));
    EXPECT_EQ(sendCaption(referenced.form, "return=Password"), "Password=secret:devices_deviceForm");
    panelSayClearPasswords(file, referenced.controls());
    EXPECT_TRUE(capture.lines().filter("in the clear").isEmpty());

    // A reference the secrets file does not hold connects to nothing, and says why.
    sendCaption(referenced.grid, "Password=secret:nosuch");
    const QString why = "Password=secret:nosuch: the secrets file " + velk_secretsFile() + " holds no secret \"nosuch\"";
    // Waits for the message with events running, as it need not be there when sendCaption returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !capture.lines().filter(why).isEmpty(); }, deadline))
        << capture.lines().join('\n').toStdString();
    // Covers the messages since capture.clear(), those of the failed reference included: none may
    // show the password itself.
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

}  // namespace
