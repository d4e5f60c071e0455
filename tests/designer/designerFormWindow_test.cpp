// The plug-in inside Qt Designer's own form editor, as a person drawing a
// panel meets it: the widget box's entries, a form with a control read from
// its .ui text, "Edit..." on the control's task menu, and what the form
// window makes of the change: the .ui text it saves, and undo and redo.
#include "designerPlugin.h"
#include "velk_debugCapture.h"
#include "velk_modalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <memory>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QDesignerWidgetDataBaseInterface>
#include <QtDesigner/QExtensionManager>

namespace {

// Designer's form editor with the plug-ins of its plug-in path, which here
// is the build's designer/ folder; made once and kept for the process.
QDesignerFormEditorInterface* formEditor()
{
    // The lambda runs on the first call only, so the tests of this process share one editor and
    // each makes its own form window on it.
    static QDesignerFormEditorInterface* const core = [] {
        // Designer looks for plug-ins in a designer subfolder of the library paths, so the parent
        // of the build's folder is added. This comes before the editor is created, or the search
        // would miss the controls under test.
        QCoreApplication::addLibraryPath(QStringLiteral(VELK_DESIGNER_DIR "/.."));
        QDesignerComponents::initializeResources();
        QDesignerFormEditorInterface* editor = QDesignerComponents::createFormEditor(nullptr);
        QDesignerComponents::initializePlugins(editor);
        editor->setWidgetBox(QDesignerComponents::createWidgetBox(editor, nullptr));
        editor->setPropertyEditor(QDesignerComponents::createPropertyEditor(editor, nullptr));
        QDesignerComponents::createTaskMenu(editor, editor);
        editor->setIntegration(new QDesignerIntegration(editor, editor));
        return editor;
    }();
    return core;
}

// The settings text has three lines and leaves out Host, User and Password, so reading it also
// shows that the control fills in what is not given. The name "panel" of the outer widget serves
// as the taken name in a later test.
const char* const form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>panel</class>
 <widget class="QWidget" name="panel">
  <property name="geometry"><rect><x>0</x><y>0</y><width>400</width><height>300</height></rect></property>
  <widget class="velk_data_Table" name="grid">
   <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
   <property name="settings"><string>dbDriver=QIBASE
Database=facility
Table=devices
</string></property>
  </widget>
 </widget>
</ui>
)";

// What the control answers for the three lines of the form: the same values with Host, User and
// Password added as empty lines. ReadOnly is not listed here, while the text after the edit has
// it, because the edits untick that box.
const char* const before = "dbDriver=QIBASE\nDatabase=facility\nHost=\nUser=\nPassword=\nTable=devices\n";
const char* const after = "dbDriver=QIBASE\nDatabase=facility\nHost=\nUser=\nPassword=\nTable=locations\nReadOnly=false\n";

// Whether the .ui text the form window saves gives the control `settings`.
bool savesSettings(QDesignerFormWindowInterface* window, const char* settings)
{
    // The text is matched with its tags on both sides, so an extra or missing line at either end
    // fails. The four spaces are the indentation Designer writes for a control directly on the
    // form; one nested deeper would not match. The settings are not escaped here, so a text with
    // an ampersand or an angle bracket would not be found.
    return window->contents().contains(QStringLiteral("<property name=\"settings\">\n    <string>")
                                       + QString::fromUtf8(settings) + QStringLiteral("</string>"));
}

// Each test starts from a fresh form window with the one control "grid" read from the text above,
// unedited. The editor is shared and outlives the tests.
class designerFormWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = formEditor();
        window = core->formWindowManager()->createFormWindow(nullptr);
        // Reading the text is what creates the main container and the control in it, so both are
        // looked up afterwards. A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(window->setContents(QString::fromUtf8(form)));
        ASSERT_TRUE(window->mainContainer());
        control = window->mainContainer()->findChild<QWidget*>("grid");
        ASSERT_TRUE(control);
        // Clears the changed mark after loading, so that isDirty() in a test speaks of the edit
        // alone.
        window->setDirty(false);
    }
    // The form's widgets go with the window, so control must not be used after this.
    void TearDown() override { delete window; }

    QDesignerFormEditorInterface* core = nullptr;
    QDesignerFormWindowInterface* window = nullptr;
    QWidget* control = nullptr;
};

TEST_F(designerFormWindow, theWidgetBoxHoldsTheControlsWithTheirTexts)
{
    QDesignerWidgetDataBaseInterface* box = core->widgetDataBase();
    for (const char* name : {"scriptor", "chronicle", "velk_data_Table", "velk_data_form"}) {
        SCOPED_TRACE(name);
        const int index = box->indexOfClassName(name);
        // An unknown class gives the index -1; stopping here keeps it from being passed to item().
        ASSERT_GE(index, 0);
        QDesignerWidgetDataBaseItemInterface* item = box->item(index);
        EXPECT_EQ(item->group(), "VELK");
        EXPECT_EQ(item->includeFile(), QString::fromLatin1(name) + ".h");
        EXPECT_TRUE(item->isCustom());
        EXPECT_FALSE(item->isContainer());
    }
    EXPECT_EQ(box->item(box->indexOfClassName("velk_data_Table"))->toolTip(), "VELK database table");
}

TEST_F(designerFormWindow, theFormReadsTheSettingsIntoTheControlAndThePropertyEditor)
{
    EXPECT_STREQ(control->metaObject()->className(), "velk_data_Table");
    EXPECT_EQ(captionReply(control, "return=all"), before);
    // The form window saves the six lines the control reports, not the three lines it was given.
    EXPECT_TRUE(savesSettings(window, before)) << window->contents().toStdString();
}

TEST_F(designerFormWindow, okInTheEditDialogIsOneStepThatTheUiTextKeepsAndUndoTakesBack)
{
    // The extension manager gives a null pointer when no registered factory serves the control, so
    // this also shows that the plug-in's menu reached the real editor.
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core->extensionManager(), control);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->preferredEditAction());
    EXPECT_EQ(menu->preferredEditAction()->text(), "Edit...");

    QUndoStack* history = window->commandHistory();
    // The count is noted rather than taken as zero, so the later check measures what the edit adds
    // and nothing else.
    const int steps = history->count();
    // The driver is set up before the action is triggered, because the dialog runs its own event
    // loop inside trigger(): the checks below the trigger find it already closed.
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("nameEdit")->setText("devicesGrid");
        dialog->findChild<QLineEdit*>("table")->setText("locations");
        // Unticking the box is what puts the line ReadOnly=false into the settings that are
        // expected afterwards.
        dialog->findChild<QCheckBox*>("readOnly")->setChecked(false);
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    menu->preferredEditAction()->trigger();

    EXPECT_EQ(control->property("settings").toString(), after);
    EXPECT_EQ(control->objectName(), "devicesGrid");
    EXPECT_TRUE(window->isDirty());
    // The name and the settings change together in this one step. With a step for each, the single
    // undo below would take back one and leave the other changed.
    EXPECT_EQ(history->count(), steps + 1) << "the edit is one step of the form's history";
    const QString saved = window->contents();
    EXPECT_TRUE(saved.contains(QStringLiteral("<widget class=\"velk_data_Table\" name=\"devicesGrid\">")))
        << saved.toStdString();
    EXPECT_TRUE(savesSettings(window, after)) << saved.toStdString();

    // Undo has to bring back the old text in the control and in what the window saves, as well as
    // the old name; the window's text is checked because that is what ends up in the file.
    history->undo();
    EXPECT_EQ(control->property("settings").toString(), before);
    EXPECT_EQ(control->objectName(), "grid");
    EXPECT_TRUE(savesSettings(window, before)) << window->contents().toStdString();
    history->redo();
    EXPECT_EQ(control->property("settings").toString(), after);
    EXPECT_EQ(control->objectName(), "devicesGrid");
}

TEST_F(designerFormWindow, aNameTakenOnTheFormIsNotGivenTwice)
{
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core->extensionManager(), control);
    ASSERT_TRUE(menu);
    // Made before the action is triggered, so that it catches the message written while the
    // dialog's result is taken over.
    velk_debugCapture debug;
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        // "panel" is the object name of the form's outer widget, so the control cannot have it.
        // The refusal concerns the name alone: the new table and the ReadOnly line are still
        // applied.
        dialog->findChild<QLineEdit*>("nameEdit")->setText("panel");
        dialog->findChild<QLineEdit*>("table")->setText("locations");
        dialog->findChild<QCheckBox*>("readOnly")->setChecked(false);
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    menu->preferredEditAction()->trigger();
    EXPECT_EQ(control->objectName(), "grid");
    EXPECT_EQ(control->property("settings").toString(), after);
    EXPECT_TRUE(savesSettings(window, after));
    EXPECT_TRUE(debug.contains("velk designer: the name \"panel\" is taken on this form; the control keeps \"grid\""))
        << debug.lines().join('\n').toStdString();
}

TEST_F(designerFormWindow, cancelInTheEditDialogLeavesTheFormAsItWas)
{
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core->extensionManager(), control);
    ASSERT_TRUE(menu);
    const int steps = window->commandHistory()->count();
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("table")->setText("locations");
        dialog->findChild<QPushButton*>("buttonCancel")->click();
    });
    menu->preferredEditAction()->trigger();
    EXPECT_EQ(control->property("settings").toString(), before);
    // The unchanged mark and the unchanged step count show together that nothing was put on the
    // history, which a step made and taken back would not.
    EXPECT_FALSE(window->isDirty());
    EXPECT_EQ(window->commandHistory()->count(), steps);
}

// The demo's router panel in Designer: its controls run there as in the
// host (the script builds the router part on its control's area and keeps
// its "destination" setting), and what Designer saves holds the form's
// widgets only, not what the script built.
TEST(designerDemoForm, opensInDesignerAndSavesOnlyWhatWasDrawn)
{
    const QString previous = QDir::currentPath();
    // The form's path and the relative paths in its controls' settings start from this folder, so
    // it is set before the file is opened and the form is built.
    QDir::setCurrent(panelsFolder());
    QFile file(QStringLiteral("demo/demo.ui"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString drawn = QString::fromUtf8(file.readAll());
    QDesignerFormEditorInterface* core = formEditor();
    std::unique_ptr<QDesignerFormWindowInterface> window(core->formWindowManager()->createFormWindow(nullptr));
    ASSERT_TRUE(window->setContents(drawn));
    QWidget* logic = window->mainContainer()->findChild<QWidget*>("logic");
    ASSERT_TRUE(logic);
    // "source3" is made by the script and is not in the .ui file; finding it below "logic" proves
    // that the script ran in Designer. Without this the check on the saved text would prove
    // nothing.
    EXPECT_TRUE(logic->findChild<QWidget*>("source3")) << "the script built no router part";

    const QString saved = window->contents();
    // The space after the word makes this count opening tags of widgets alone. Equal counts mean
    // that no widget was added to the saved form and none was lost.
    EXPECT_EQ(saved.count("<widget "), drawn.count("<widget "));
    EXPECT_EQ(saved.count("<property name=\"settings\">"), 4);
    EXPECT_FALSE(saved.contains("source3"));
    EXPECT_TRUE(saved.contains("<string>scriptname=router_logic\ndestination=0\n</string>")) << saved.toStdString();
    // The form is closed while its folder is still the current one; left to the end of the test,
    // it would go after the folder had changed back.
    window.reset();
    QDir::setCurrent(previous);
}

} // namespace
