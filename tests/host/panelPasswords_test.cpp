// Database passwords in design mode, on the build's own table control (from
// its plug-in): Save keeps a password the designer chooses to keep, and the
// edit dialog shows a reference to the secrets file as it stands.
#include "PanelCore.h"
#include "panelDesigner.h"
#include "panelFile.h"
#include "velk_debugCapture.h"
#include "velk_modalDriver.h"
#include "velk_plugin_loader.h"
#include "velk_scratchFacility.h"
#include "velk_secret.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test runs on a fresh fixture, so root is a new scratch facility and a panel or secrets file
// left by one test can't be seen by the next.
class panelPasswordsTest : public ::testing::Test
{
protected:
    // The plug-ins are loaded once, before the first test, because the velk_data_Table of the
    // written panel comes from one of them.
    static void SetUpTestSuite() { velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH")); }
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // Both values go in by one call of arg with two arguments, which replaces in a single pass, so
    // a password that holds "%1" would stay as it is. Nothing is escaped for XML, so a password
    // passed here must not contain & or <. Truncate lets a second call replace the panel at the
    // same path.
    QString writePanel(const QString& password)
    {
        const QString file = root.filePath("grid.velk_ui");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral(R"(<panel width="640" height="300">
  <control type="velk_data_Table" name="grid" x="0" y="0" width="600" height="150">
    <command>dbDriver=QSQLITE</command>
    <command>Database=%1</command>
    <command>Password=%2</command>
    <command>Table=devices</command>
  </control>
</panel>
)")
                      .arg(root.filePath("none.sqlite"), password)
                      .toUtf8());
        // The file is flushed and closed when out goes out of scope here, so callers can open it
        // at once.
        return file;
    }
    // Reads the panel back from disk, so the check is on what was saved and not on the designer's
    // state. With no controls, value(0) yields an empty description and the caller's check fails
    // without a crash.
    static QStringList savedCommands(const QString& file)
    {
        velk_panelDescription description;
        QString error;
        EXPECT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
        return description.controls.value(0).commands;
    }

    velk_scratchFacility root;
};

TEST_F(panelPasswordsTest, AKeptPasswordStaysInThePanelAndTheSecretsFileIsNotMade)
{
    const QString file = writePanel("hunter2");
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    // Declared after the panel it works on, so it is destroyed first.
    panelDesigner designer(panel.get(), file, core.widgetList());
    // The handler has to be in place before the save, which doesn't return while its message box
    // waits for an answer. The button is found by its exact text, so a changed label would leave
    // the box unanswered.
    velk_whenShown("QMessageBox", [](QWidget* shown) {
        for (QAbstractButton* button : static_cast<QMessageBox*>(shown)->buttons()) {
            if (button->text() == "Keep")
                button->click();
        }
    });
    ASSERT_TRUE(designer.saveWithMessage());
    EXPECT_TRUE(savedCommands(file).contains("Password=hunter2"));
    EXPECT_FALSE(QFile::exists(velk_secretsFile()));
}

TEST_F(panelPasswordsTest, TheEditDialogShowsAReferenceAsItStandsAndAPasswordUnseen)
{
    const struct
    {
        const char* password;
        QLineEdit::EchoMode shown;
    } cases[] = {{"secret:logdb", QLineEdit::Normal}, {"hunter2", QLineEdit::Password}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const QString file = writePanel(c.password);
        PanelCore core;
        std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
        ASSERT_TRUE(panel);
        panelDesigner designer(panel.get(), file, core.widgetList());
        QString text;
        // NoEcho is in neither case, so the checks below fail if the dialog never opened.
        QLineEdit::EchoMode mode = QLineEdit::NoEcho;
        velk_whenShown("velk_data_table_edit", [&](QWidget* dialog) {
            auto* password = dialog->findChild<QLineEdit*>("password");
            ASSERT_TRUE(password);
            // text() gives the real content whatever the echo mode, so the text must match in both
            // cases and only the mode tells a reference from a masked password.
            text = password->text();
            mode = password->echoMode();
            velk_keepScreenshot(dialog, QStringLiteral("tableEditPassword-%1").arg(c.shown == QLineEdit::Normal ? "reference" : "clear"));
            // Closing the dialog lets edit() return. The values and the screenshot are taken
            // before that, while the field still exists.
            dialog->findChild<QPushButton*>("buttonCancel")->click();
        });
        designer.edit(core.widgetList().value(0));
        EXPECT_EQ(text, c.password);
        EXPECT_EQ(mode, c.shown);
    }
}

}  // namespace
