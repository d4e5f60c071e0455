// The host's design mode: controls edited through their own dialogs, the
// panel saved, and the panel opened again with what was saved.
#include "panelDesigner.h"

#include "PanelCore.h"
#include "panelControlMark.h"
#include "panelFile.h"
#include "panelSettingsMerge.h"
#include "qstringPrinter.h"
#include "velk_captionTarget.h"
#include "velk_modalDriver.h"
#include "velk_plugin_loader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A control of any library: it takes "level=" and answers "return=all";
// its edit needs no dialog.
class editableGauge : public QWidget, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    // The label fills no role in the settings; it gives the context menu test a widget inside the
    // control to click on.
    explicit editableGauge(QWidget* parent)
        : QWidget(parent)
        , face(new QLabel(this))
    {
    }
    // The string is both request and reply. "level=10" stores "10", as the prefix has six
    // characters; "return=all" is then overwritten with "level=10" and a line end, or with nothing
    // while no level is set. Other commands are left as they came.
    void setCaption(QString& command) override
    {
        if (command.startsWith(QLatin1String("level=")))
            level = command.mid(6);
        else if (command == QLatin1String("return=all"))
            command = level.isEmpty() ? QString() : QStringLiteral("level=") + level + QLatin1Char('\n');
    }
    QString level;
    QLabel* face;
    int edits = 0;

public slots:
    // The first edit sets level 10, the second 20, so a test can tell from the file which edit was
    // saved. Each one reports a change, through the pointer rather than a return value.
    void edit(bool* changed, bool* suppressInsertEventFilter)
    {
        ++edits;
        level = QString::number(edits * 10);
        *changed = true;
        *suppressInsertEventFilter = false;
    }
};

// Takes commands but has neither an edit slot nor a "return=all" answer.
class plainGauge : public QWidget, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    using QWidget::QWidget;
    // Leaving the string untouched means a "return=all" request comes back as it was sent, which
    // must not be taken for a list of settings.
    void setCaption(QString&) override {}
};

// Replaces what the file held and hands the path back, so the call can stand as an argument. The
// text is on disk once `out` goes out of scope.
QString writeFile(const QString& file, const QByteArray& text)
{
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    return file;
}

// A file that cannot be opened reads as empty, so a caller has to compare with text that is not
// empty for the check to mean something.
QByteArray readFile(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Separators appear as "|", so one list comparison checks the entries, their order and their
// grouping.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// The text must match in full, trailing dots included; without a match the result is null.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Compares the names the controls have now: after an edit that renames a control, its old name
// finds nothing. Of two controls with one name the first is returned.
QWidget* controlNamed(const PanelCore& core, const QString& name)
{
    for (QWidget* control : core.widgetList()) {
        if (control->objectName() == name)
            return control;
    }
    return nullptr;
}

// Every control's answer to "return=all", by the control's name.
QMap<QString, QString> settingsOf(const PanelCore& core)
{
    QMap<QString, QString> settings;
    // The reply comes back in the request's string. A control that does not answer is entered with
    // whatever the string then holds, which is harmless here because the maps are only compared
    // with each other. Controls that share a name would share one entry, the last one winning.
    for (QWidget* control : core.widgetList()) {
        QString reply = QStringLiteral("return=all");
        velk_sendCaption(control, reply);
        settings.insert(control->objectName(), reply);
    }
    return settings;
}

// The same of the panel built again from its file.
QMap<QString, QString> settingsReopened(const QString& file)
{
    // The core is declared first so that the panel is destroyed before it. The answers are
    // collected before either goes, so the returned map does not depend on the widgets.
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    EXPECT_TRUE(panel) << file.toStdString();
    return settingsOf(core);
}

// A panel of hand-made controls, each marked with its element like PanelCore does.
struct handMadePanel
{
    // The marks 0 and 1 are the places of the two control elements in `gaugePanel`. They tie a
    // widget to its element independently of its name, so a renamed control still finds its own.
    handMadePanel(const QString& file)
        : file(file)
    {
        panel.setWindowTitle("gauges");
        gauge = new editableGauge(&panel);
        gauge->setObjectName("gauge");
        velk_markPanelIndex(gauge, 0);
        plain = new plainGauge(&panel);
        plain->setObjectName("plain");
        velk_markPanelIndex(plain, 1);
    }
    QString file;
    // The panel is a member and owns both gauges as child widgets; the two pointers below are only
    // for reaching them. A designer declared after this struct goes before the panel it works on.
    QWidget panel;
    editableGauge* gauge;
    plainGauge* plain;
};

// The gauge starts without commands, so a saved level must be added; the plain control has one its
// widget never reports, so a save must leave it in place.
const QByteArray gaugePanel = R"(<panel width="100" height="60">
  <control type="gauge" name="gauge" x="0" y="0" width="50" height="20"/>
  <control type="plain" name="plain" x="0" y="30" width="50" height="20">
    <command>kept=as written</command>
  </control>
</panel>
)";

class panelDesignerTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, because the panels below name control types
    // that come from plugins.
    static void SetUpTestSuite() { velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH")); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path()); // the script control finds its script here, as in the panels folder
    }
    // Leaves the temporary folder before `dir` removes it, and keeps later tests from starting in
    // a folder that no longer exists.
    void TearDown() override { QDir::setCurrent(oldCurrent); }

    QTemporaryDir dir;
    QString oldCurrent;
};

TEST_F(panelDesignerTest, aScriptControlEditedAndSavedComesBackWithItsNewSettings)
{
    // The script reports its one setting with a line end, as "return=all" answers are built. It
    // starts at 1 and the edit sets 3, so the saved value can only come from the edit.
    writeFile(dir.filePath("keeper.lua"), R"(
destination = "1"
function ParentCallback(cmd)
    if cmd.command == "return" and cmd.value == "all" then return "destination=" .. destination .. "\n" end
    if cmd.command == "destination" then destination = cmd.value end
end
function Main() end
)");
    const QString file = writeFile(dir.filePath("studio.velk_ui"), R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- studio A, made by hand -->
<panel width="320" height="200">
  <control type="Label" name="title" x="0" y="0" width="200" height="20">
    <command>text=Studio A</command>
  </control>
  <control type="scriptor" name="logic" x="0" y="40" width="300" height="40">
    <command>scriptname=keeper</command>
  </control>
</panel>
)");
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    // The title is set before the designer is made, which adds the "[*]" checked further down.
    panel->setWindowTitle("studio");
    panelDesigner designer(panel.get(), file, core.widgetList());
    QWidget* logic = controlNamed(core, "logic");
    ASSERT_TRUE(logic);

    // The menu belongs to the caller, hence the smart pointer.
    std::unique_ptr<QMenu> menu(designer.contextMenu(logic));
    EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Edit logic...", "|", "Save"})) << "the menu names the control";
    // The dialog's answers are set up before the edit is triggered, because the edit finishes only
    // once a dialog has been closed, here by the click on OK.
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        editor->findChild<QLineEdit*>("id")->setText("studioLogic");
        editor->findChild<QLineEdit*>("instance")->setText("RTR_STUDIO_A");
        editor->findChild<QLineEdit*>("group")->setText("studio");
        editor->findChild<QCheckBox*>("checkBox_scale")->click();
        auto* table = editor->findChild<QTableWidget*>("table1");
        // The single row is the script's own setting, "destination"; column 1 holds its value.
        ASSERT_EQ(table->rowCount(), 1);
        table->item(0, 1)->setText("3");
        editor->findChild<QPushButton*>("buttonOk")->click();
    });
    actionNamed(menu.get(), "Edit logic...")->trigger();
    EXPECT_TRUE(designer.isModified());
    EXPECT_TRUE(panel->isWindowModified());
    // Qt shows its modified mark where "[*]" stands in the title; without that placeholder
    // setWindowModified has nowhere to put it.
    EXPECT_EQ(panel->windowTitle(), "studio[*]");

    QString error;
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    EXPECT_FALSE(designer.isModified());
    // The raw bytes are checked first, because a comment in the file would not show in the parsed
    // description.
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.contains("<!-- studio A, made by hand -->"));
    velk_panelDescription description;
    ASSERT_TRUE(velk_parsePanel(saved, &description, &error)) << error.toStdString();
    ASSERT_EQ(description.controls.size(), 2);
    EXPECT_EQ(description.controls[0].commands, QStringList{"text=Studio A"}) << "a Label has no return=all";
    EXPECT_EQ(description.controls[1].name, "studioLogic");
    // "scriptname" keeps its place as the file's only command. The rest follow in the order the
    // control reports them, which puts scaleWithCanvas ahead of instance.
    EXPECT_EQ(description.controls[1].commands,
              (QStringList{"scriptname=keeper", "scaleWithCanvas=true", "instance=RTR_STUDIO_A", "group=studio",
                           "destination=3"}))
        << "the file's commands where they stood, the edit's changes after them";

    // Opened again, the control is the one that was saved.
    const QMap<QString, QString> before = settingsOf(core);
    // The settings had to be asked for while the controls were alive. Dropping the panel now means
    // the reopened one is built from the file alone.
    panel.reset();
    const QMap<QString, QString> after = settingsReopened(file);
    EXPECT_EQ(after, before);
    // The control answers in its own order, with scaleWithCanvas first, whereas the file keeps
    // scriptname first. Order in the file is therefore not order in the answer.
    EXPECT_EQ(after.value("studioLogic"),
              "scaleWithCanvas=true\nscriptname=keeper\ninstance=RTR_STUDIO_A\ngroup=studio\ndestination=3\n");
}

TEST_F(panelDesignerTest, aLogControlEditedAndSavedComesBackWithItsNewSettings)
{
    const QString file = writeFile(dir.filePath("log.velk_ui"), R"(<panel width="640" height="300">
  <control type="chronicle" name="log" x="0" y="0" width="600" height="280">
    <command>dbEnable=false</command>
    <command>dbEnable_reserve=false</command>
    <command>ShowLocation=true</command>
  </control>
</panel>
)");
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    panelDesigner designer(panel.get(), file, core.widgetList());
    QWidget* log = controlNamed(core, "log");
    ASSERT_TRUE(log);
    ASSERT_TRUE(panelDesigner::canEdit(log));

    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        // Shows that the dialog starts from the file's ShowLocation=true; OK then leaves that
        // command as it was.
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("showLocation")->isChecked());
        dialog->findChild<QLineEdit*>("nameEdit")->setText("studioLog");
        dialog->findChild<QLineEdit*>("velkDriver")->setText("30");
        dialog->findChild<QLineEdit*>("filterDevice")->setText("RTR_MAIN; VTR_1");
        // A click toggles, so these three rely on the boxes being ticked when the dialog opens.
        // All three must come out as false below.
        dialog->findChild<QCheckBox*>("showGroup")->click();
        dialog->findChild<QCheckBox*>("filterLevelAll")->click();
        dialog->findChild<QCheckBox*>("filterLevelInfo")->click();
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    ASSERT_TRUE(designer.edit(log));
    EXPECT_TRUE(designer.isModified());
    QString error;
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();

    velk_panelDescription description;
    ASSERT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
    ASSERT_EQ(description.controls.size(), 1);
    EXPECT_EQ(description.controls[0].name, "studioLog");
    // The file's three commands stay in front and nine changed ones follow. With Filter.Level.All
    // off the control reports each level by itself, so the four levels nobody clicked are written
    // as true.
    EXPECT_EQ(description.controls[0].commands,
              (QStringList{"dbEnable=false", "dbEnable_reserve=false", "ShowLocation=true", "VelkDriver=30",
                           "ShowGroup=false", "Filter.Devices.set=RTR_MAIN; VTR_1", "Filter.Level.All=false",
                           "Filter.Level.Info=false", "Filter.Level.Minor.Warning=true",
                           "Filter.Level.Major.Warning=true", "Filter.Level.Minor.Alarm=true",
                           "Filter.Level.Major.Alarm=true"}));

    // Opened again, the control is the one that was saved.
    const QMap<QString, QString> before = settingsOf(core);
    // Makes sure the renamed control is in the map, so that the comparison below cannot succeed
    // without it.
    ASSERT_TRUE(before.contains("studioLog"));
    panel.reset();
    EXPECT_EQ(settingsReopened(file), before);
}

TEST_F(panelDesignerTest, aTableAndAFormEditedAndSavedComeBackWithTheirNewSettings)
{
    const QString database = dir.filePath("facility.sqlite");
    // One arg() call fills in both places marked %1, so the table and the form work on the same
    // database file.
    const QString file = writeFile(dir.filePath("devices.velk_ui"), QStringLiteral(R"(<panel width="640" height="300">
  <control type="Label" name="nameLabel" x="0" y="0" width="200" height="20"/>
  <control type="velk_data_Table" name="grid" x="0" y="30" width="600" height="150">
    <command>dbDriver=QSQLITE</command>
    <command>Database=%1</command>
    <command>Table=devices</command>
  </control>
  <control type="velk_data_form" name="deviceForm" x="0" y="200" width="200" height="40">
    <command>dbDriver=QSQLITE</command>
    <command>Database=%1</command>
    <command>Table=devices</command>
    <command>Slave.Field.Add=device_name,nameLabel</command>
  </control>
</panel>
)").arg(database).toUtf8());
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    panelDesigner designer(panel.get(), file, core.widgetList());
    QWidget* grid = controlNamed(core, "grid");
    QWidget* form = controlNamed(core, "deviceForm");
    ASSERT_TRUE(grid && form);

    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("table")->text(), "devices");
        dialog->findChild<QLineEdit*>("nameEdit")->setText("devicesGrid");
        dialog->findChild<QLineEdit*>("table")->setText("locations");
        // setChecked fixes the state whatever it was before, where a click would depend on it.
        dialog->findChild<QCheckBox*>("readOnly")->setChecked(false);
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    ASSERT_TRUE(designer.edit(grid));
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("displayList");
        // The one row stands for the file's Slave.Field.Add: column 0 is the field, device_name,
        // and column 1 the control, nameLabel.
        ASSERT_EQ(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setText(1, "placeLabel");
        // Adds an empty row after the last, which is why the next two lines address row 1.
        dialog->findChild<QPushButton*>("buttonAdd")->click();
        list->topLevelItem(1)->setText(0, "location");
        list->topLevelItem(1)->setText(1, "locationLabel");
        dialog->findChild<QLineEdit*>("nameEdit")->setText("cameraForm");
        dialog->findChild<QLineEdit*>("dbFilter")->setText("kind='camera'");
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    ASSERT_TRUE(designer.edit(form));
    QString error;
    // One save writes both edits; neither of them touched the file by itself.
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();

    velk_panelDescription description;
    ASSERT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
    ASSERT_EQ(description.controls.size(), 3);
    // Index 0 is the Label, so the table is 1 and the form 2.
    EXPECT_EQ(description.controls[1].name, "devicesGrid");
    EXPECT_EQ(description.controls[1].commands,
              (QStringList{"dbDriver=QSQLITE", "Database=" + database, "Table=locations", "ReadOnly=false"}))
        << "no empty Host=, User=, Password=: the edit left them alone";
    EXPECT_EQ(description.controls[2].name, "cameraForm");
    // Slave.Field.Add is replaced as a group: one command in the file becomes two at the same
    // place. Filter.Set is new and goes to the end.
    EXPECT_EQ(description.controls[2].commands,
              (QStringList{"dbDriver=QSQLITE", "Database=" + database, "Table=devices",
                           "Slave.Field.Add=device_name,placeLabel", "Slave.Field.Add=location,locationLabel",
                           "Filter.Set=kind='camera'"}));

    // Opened again, the controls are the ones that were saved.
    const QMap<QString, QString> before = settingsOf(core);
    ASSERT_TRUE(before.contains("devicesGrid") && before.contains("cameraForm"));
    panel.reset();
    EXPECT_EQ(settingsReopened(file), before);
}

// The demo panel, saved as a facility engineer saves it: with no edit the file
// stays as it was to the byte; state the panel reached at run time is not
// written; an edit of one control changes that control's edited line only.
TEST_F(panelDesignerTest, theDemoPanelSavedKeepsItsTextAndChangesOnlyWhatWasEdited)
{
    const QString file = dir.filePath("demo.velk_ui");
    // The test saves several times, so it works on a copy and leaves the demo panel in the source
    // tree alone.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELK_SOURCE_DIR") + "/demo/facility/panels/demo/demo.velk_ui", file));
    const QByteArray original = readFile(file);
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    panelDesigner designer(panel.get(), file, core.widgetList());
    QString error;

    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    EXPECT_EQ(readFile(file), original) << "no edit, no change";

    // The log control steers the form; the form's edit, OK at once, keeps
    // that out of the file, and so do the defaults its dialog sends.
    QWidget* form = controlNamed(core, "deviceForm");
    ASSERT_TRUE(form);
    // A named string is needed because the control may write its reply into it.
    QString steer = "Filter.Set=device_name='RTR_MAIN'";
    velk_sendCaption(form, steer);
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    // The steered filter is in the form's answer both before and after this edit, so it does not
    // count as something the edit changed.
    ASSERT_TRUE(designer.edit(form));
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(readFile(file).toStdString(), original.toStdString()) << "neither run-time state nor defaults written";

    QWidget* log = controlNamed(core, "log");
    ASSERT_TRUE(log);
    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("velkDriver")->setText("31");
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    ASSERT_TRUE(designer.edit(log));
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    QByteArray expected = original;
    expected.replace("<command>VelkDriver=30</command>", "<command>VelkDriver=31</command>");
    // If the demo panel had no such command, the replacement would do nothing; stopping here names
    // that cause instead of failing in the comparison below.
    ASSERT_NE(expected, original);
    EXPECT_EQ(readFile(file).toStdString(), expected.toStdString()) << "one line of the log control";
}

TEST_F(panelDesignerTest, aCancelledEditLeavesThePanelUnchanged)
{
    writeFile(dir.filePath("quiet.lua"), "function Main() end");
    const QString file = writeFile(dir.filePath("quiet.velk_ui"), R"(<panel width="100" height="60">
  <control type="scriptor" name="logic" x="0" y="0" width="50" height="20"><command>scriptname=quiet</command></control>
</panel>
)");
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    panelDesigner designer(panel.get(), file, core.widgetList());
    // The field is changed before Cancel is pressed, so the test covers input thrown away and not
    // just a dialog that was closed.
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        editor->findChild<QLineEdit*>("group")->setText("never");
        editor->findChild<QPushButton*>("buttonCancel")->click();
    });
    QWidget* logic = controlNamed(core, "logic");
    ASSERT_TRUE(logic);
    // False means that nothing was changed, so a cancelled edit and a control without an edit look
    // alike to the caller.
    EXPECT_FALSE(designer.edit(logic));
    EXPECT_FALSE(designer.isModified());
    EXPECT_FALSE(panel->isWindowModified());
}

TEST_F(panelDesignerTest, anyControlWithAnEditSlotIsEditedAndSaved)
{
    handMadePanel made(writeFile(dir.filePath("gauges.velk_ui"), gaugePanel));
    panelDesigner designer(&made.panel, made.file, {made.gauge, made.plain});
    EXPECT_TRUE(panelDesigner::canEdit(made.gauge));
    EXPECT_FALSE(panelDesigner::canEdit(made.plain));

    std::unique_ptr<QMenu> plainMenu(designer.contextMenu(made.plain));
    // A control that cannot be edited still gets its menu entry, greyed out, so the user sees
    // which control was hit.
    ASSERT_TRUE(actionNamed(plainMenu.get(), "Edit plain..."));
    EXPECT_FALSE(actionNamed(plainMenu.get(), "Edit plain...")->isEnabled());
    EXPECT_FALSE(designer.edit(made.plain));

    // The gauge's first edit, so its level is 10 from here on.
    EXPECT_TRUE(designer.edit(made.gauge));
    // Renamed outside the edit: the save takes the name the control has at that moment and finds
    // the element by its mark, not by the old name.
    made.gauge->setObjectName("meter");
    QString error;
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    velk_panelDescription description;
    ASSERT_TRUE(velk_readPanelFile(made.file, &description, &error));
    EXPECT_EQ(description.controls[0].name, "meter");
    EXPECT_EQ(description.controls[0].commands, QStringList{"level=10"});
    EXPECT_EQ(description.controls[1].commands, QStringList{"kept=as written"}) << "no answer, no change";

    // A control that has gone keeps its element as the file has it.
    delete made.gauge;
    // The designer still has the gauge in the list it was given, so a save has to notice that the
    // widget is gone. Its element must keep the level=10 written by the save before.
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    ASSERT_TRUE(velk_readPanelFile(made.file, &description, &error));
    EXPECT_EQ(description.controls[0].commands, QStringList{"level=10"});
}

TEST_F(panelDesignerTest, theContextMenuOpensOnAControlAndOnThePanel)
{
    handMadePanel made(writeFile(dir.filePath("gauges.velk_ui"), gaugePanel));
    made.panel.resize(100, 60);
    made.panel.show();
    panelDesigner designer(&made.panel, made.file, {made.gauge, made.plain});

    // Sends a right click straight to a widget and returns the menu's texts, or an empty list if
    // no menu opened. The event is delivered before sendEvent returns, so the popup can be looked
    // up at once.
    const auto menuFor = [](QWidget* widget, const QString& picture = QString()) -> QStringList {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return {};
        // Copied before the menu closes, since its actions need not outlive it.
        const QStringList texts = actionTexts(menu);
        if (!picture.isEmpty())
            velk_keepScreenshot(menu, picture);
        menu->close();
        return texts;
    };
    // The click lands on the label inside the gauge, so the designer has to go up through the
    // parents to the control it belongs to.
    EXPECT_EQ(menuFor(made.gauge->face, "designMenu_control"), (QStringList{"Edit gauge...", "|", "Save"})) << "inside a control";
    EXPECT_EQ(menuFor(&made.panel, "designMenu_panel"), QStringList{"Save"});
    QWidget elsewhere;
    elsewhere.show();
    EXPECT_EQ(menuFor(&elsewhere), QStringList{}) << "other windows keep their own menus";

    // An action's shortcut works in a window only if the action has been added to one of its
    // widgets; the menu alone exists too briefly for that.
    EXPECT_TRUE(made.panel.actions().contains(designer.saveAction()));
    EXPECT_EQ(designer.saveAction()->shortcut(), QKeySequence(QKeySequence::Save));
}

TEST_F(panelDesignerTest, aSaveThatFailsSaysWhyAndKeepsTheChanges)
{
    // The folder "missing" is never made, so the save fails at its first step, reading the file it
    // is about to change.
    handMadePanel made(dir.filePath("missing/gauges.velk_ui"));
    panelDesigner designer(&made.panel, made.file, {made.gauge, made.plain});
    ASSERT_TRUE(designer.edit(made.gauge));
    QString text;
    // The lambda writes to a local by reference, which works because saveWithMessage returns only
    // after the box has been accepted.
    velk_whenShown("QMessageBox", [&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        velk_keepScreenshot(box, "designSaveFailed");
        static_cast<QMessageBox*>(box)->accept();
    });
    EXPECT_FALSE(designer.saveWithMessage());
    EXPECT_EQ(text, "The panel could not be saved to " + made.file + ":\ncannot read the file: No such file or directory");
    // The edit still counts as unsaved after the failure, so it can be saved again or asked about
    // on closing.
    EXPECT_TRUE(designer.isModified());
}

TEST_F(panelDesignerTest, closingWithUnsavedChangesAsksFirst)
{
    handMadePanel made(writeFile(dir.filePath("gauges.velk_ui"), gaugePanel));
    made.panel.show();
    panelDesigner designer(&made.panel, made.file, {made.gauge, made.plain});
    EXPECT_TRUE(made.panel.close()) << "nothing to save, nothing asked";
    // The close above succeeded and hid the panel, so it has to be shown again before the next
    // one.
    made.panel.show();
    ASSERT_TRUE(designer.edit(made.gauge));

    // Sets up the answer to the next question box and must be called before each close that is
    // expected to ask. The inner lambda takes `button` by value because it runs after this one has
    // returned.
    const auto answer = [](QMessageBox::StandardButton button) {
        velk_whenShown("QMessageBox", [button](QWidget* box) {
            EXPECT_EQ(static_cast<QMessageBox*>(box)->text(), "The panel has changes that are not saved. Save them?");
            static_cast<QMessageBox*>(box)->button(button)->click();
        });
    };
    answer(QMessageBox::Cancel);
    // Cancel refuses the close: the window stays and the edit remains unsaved, so the next close
    // asks again.
    EXPECT_FALSE(made.panel.close());
    EXPECT_TRUE(made.panel.isVisible());

    answer(QMessageBox::Save);
    EXPECT_TRUE(made.panel.close());
    EXPECT_FALSE(designer.isModified());
    velk_panelDescription description;
    QString error;
    ASSERT_TRUE(velk_readPanelFile(made.file, &description, &error));
    EXPECT_EQ(description.controls[0].commands, QStringList{"level=10"});

    made.panel.show();
    // The second edit sets level 20. After Discard the file must still hold the 10 that was saved.
    ASSERT_TRUE(designer.edit(made.gauge));
    answer(QMessageBox::Discard);
    EXPECT_TRUE(made.panel.close());
    ASSERT_TRUE(velk_readPanelFile(made.file, &description, &error));
    EXPECT_EQ(description.controls[0].commands, QStringList{"level=10"}) << "discarded";
}


// What an edit writes: the settings it changed, where the file had them.
TEST(panelSettingsMerge, writesTheSettingsAnEditChangedWhereTheFileHasThem)
{
    // Each row gives the file's commands, the control's answers before and after the edit, and the
    // commands to be written. Comparing the two answers tells what the edit did; the file's list
    // settles where it goes.
    const struct
    {
        const char* name;
        // A setting's name ends at the first "=", so "mode=auto=x" is "mode" with the value
        // "auto=x". A command without "=", such as "reset", is not among the answers and stays
        // where it is.
        QStringList file, before, after, merged;
    } cases[] = {
        {"nothing changed", {"a=1", "b=2"}, {"a=1", "b=2", "Host="}, {"a=1", "b=2", "Host="}, {"a=1", "b=2"}},
        {"a value changed in place", {"a=1", "b=2"}, {"a=1", "b=2"}, {"a=5", "b=2"}, {"a=5", "b=2"}},
        {"a new setting at the end", {"b=2"}, {"b=2"}, {"b=2", "c=3"}, {"b=2", "c=3"}},
        {"an empty new setting is a default", {"b=2"}, {"b=2", "Host=x"}, {"b=2", "Host="}, {"b=2"}},
        {"an emptied setting the file has", {"Host=x"}, {"Host=x"}, {"Host="}, {"Host="}},
        {"run-time state is left out", {"Table=t"}, {"Table=t", "Filter.Set=a='1'"}, {"Table=t", "Filter.Set=a='1'"},
         {"Table=t"}},
        {"a setting the edit dropped goes", {"a=1", "b=2"}, {"a=1", "b=2"}, {"b=2"}, {"b=2"}},
        {"a repeated setting as a whole", {"x=0", "Add=a,1", "Add=b,2", "y=0"}, {"Add=a,1", "Add=b,2"},
         {"Add=a,1", "Add=c,3", "Add=d,4"}, {"x=0", "Add=a,1", "Add=c,3", "Add=d,4", "y=0"}},
        {"a value holding =", {"mode=auto=x"}, {"mode=auto=x"}, {"mode=auto=y"}, {"mode=auto=y"}},
        {"commands the control does not report stay", {"reset", "a=1"}, {"a=1"}, {"a=2"}, {"reset", "a=2"}},
    };
    // For the repeated setting, "Add=a,1" and "Add=b,2" between x and y give way to three Add
    // commands in the same gap. An emptied Host is written as "Host=" only if the file has a Host;
    // otherwise it is dropped as a default.
    for (const auto& k : cases)
        EXPECT_EQ(velk_mergeEditedSettings(k.file, k.before, k.after), k.merged) << k.name;
}

} // namespace

#include "panelDesigner_test.moc"
