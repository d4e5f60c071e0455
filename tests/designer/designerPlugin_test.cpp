// The panel controls in Qt Designer: the plug-in as Designer loads it, its
// widget box entries, the controls it creates, their settings property, and
// "Edit..." on their task menu with the edit dialog driven from inside its
// event loop.
#include "designerPlugin.h"
#include "velk_component.h"
#include "velk_modalDriver.h"
#include "velk_plugin_loader.h"

#include <QAction>
#include <QCheckBox>
#include <QDomDocument>
#include <QExtensionManager>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <memory>

namespace {

struct boxEntry
{
    const char* name;
    const char* include;
    const char* toolTip;
    const char* whatsThis;
    const char* dialog; // the class of its edit dialog
};

// The texts expected of the widget box, and the dialog "Edit..." opens for each control. Several
// tests walk this table, so a new control needs an entry here to be covered by them.
const boxEntry entries[] = {
    {"chronicle", "chronicle.h", "VELK Log Widget", "A widget to display VELK logs", "chronicle_edit"},
    {"velk_data_Table", "velk_data_Table.h", "VELK database table", "A widget to show a Database table",
     "velk_data_table_edit"},
    {"velk_data_form", "velk_data_form.h", "VELK database form", "A widget to show a Database form",
     "velk_data_form_edit"},
    {"scriptor", "scriptor.h", "Simple Qt Plugin Widget Example - Tooltip",
     "Simple Qt Plugin Widget Example - What's this", "velk_script_loader_editBaseImpl"},
};

QImage iconImage(const QIcon& icon)
{
    // Icons cannot be compared with each other, so both are drawn at the same size and their
    // pixels compared. Two empty icons would also come out equal, which is why the caller checks
    // for an empty one first.
    return icon.pixmap(QSize(22, 22)).toImage();
}

// The form editor as far as the task menu needs it: its extension manager.
class extensionsOnlyCore : public QDesignerFormEditorInterface
{
public:
    // The manager is a child of the core and goes with it.
    extensionsOnlyCore() { setExtensionManager(new QExtensionManager(this)); }
};

QDesignerTaskMenuExtension* taskMenuOf(extensionsOnlyCore* core, QDesignerCustomWidgetInterface* entry, QWidget* control)
{
    // The entry adds its menu factory to the core's extension manager in initialize(), so this has
    // to come before the manager is asked; otherwise the answer is a null pointer.
    entry->initialize(core);
    return qt_extension<QDesignerTaskMenuExtension*>(core->extensionManager(), control);
}

class designerPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousFolder = QDir::currentPath();
        // Scripts and databases named by relative paths are looked up from here, so the folder is
        // set before a test creates a control.
        QDir::setCurrent(panelsFolder());
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }

    QString previousFolder;
};

TEST_F(designerPlugin, listsEveryControlUnderItsGroupWithTheFactorysTexts)
{
    QDesignerCustomWidgetCollectionInterface* collection = designerCollection();
    ASSERT_TRUE(collection);
    QStringList names;
    for (QDesignerCustomWidgetInterface* widget : collection->customWidgets())
        names.append(widget->name());
    // Sorting makes the check independent of the order in which the plug-in lists its controls.
    // Capitals sort before small letters, so velk_data_Table comes before velk_data_form.
    names.sort();
    EXPECT_EQ(names, (QStringList{"chronicle", "scriptor", "velk_data_Table", "velk_data_form"}));

    for (const boxEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        QDesignerCustomWidgetInterface* widget = designerWidget(entry.name);
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->group(), "VELK");
        EXPECT_EQ(widget->includeFile(), entry.include);
        EXPECT_EQ(widget->toolTip(), entry.toolTip);
        EXPECT_EQ(widget->whatsThis(), entry.whatsThis);
        EXPECT_FALSE(widget->isContainer());
        // The factory is fetched from the plug-in loader, apart from the Designer entry, so the
        // icon is compared with its source.
        velk_component* factory = velk_plugin_loader::component(entry.name);
        ASSERT_TRUE(factory);
        EXPECT_FALSE(widget->icon().isNull());
        EXPECT_EQ(iconImage(widget->icon()), iconImage(factory->iconSet(entry.name)));

        // A control dropped on a form starts with its place and its settings.
        QDomDocument dom;
        ASSERT_TRUE(dom.setContent(widget->domXml())) << widget->domXml().toStdString();
        // The widget is looked for below the outermost element, so the XML has to wrap it; a bare
        // widget element would be found empty here.
        const QDomElement element = dom.documentElement().firstChildElement("widget");
        EXPECT_EQ(element.attribute("class"), entry.name);
        QStringList properties;
        for (QDomElement p = element.firstChildElement("property"); !p.isNull(); p = p.nextSiblingElement("property"))
            properties.append(p.attribute("name"));
        // The order counts as well: the next check takes the last property for the settings.
        EXPECT_EQ(properties, (QStringList{"geometry", "settings"}));
        const QDomElement settings = element.lastChildElement("property").firstChildElement("string");
        EXPECT_EQ(settings.attribute("notr"), "true") << "settings are no text to translate";
    }
}

TEST_F(designerPlugin, createsEachControlThroughItsFactoryWithADesignableSettingsProperty)
{
    for (const boxEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        QDesignerCustomWidgetInterface* widget = designerWidget(entry.name);
        ASSERT_TRUE(widget);
        QWidget form;
        QWidget* control = widget->createWidget(&form);
        ASSERT_TRUE(control);
        EXPECT_STREQ(control->metaObject()->className(), entry.name);
        // The form owns the control and lives on the stack, so the control is destroyed at the end
        // of each round.
        EXPECT_EQ(control->parentWidget(), &form);

        const QMetaObject* meta = control->metaObject();
        // The property is looked up in the class description because setProperty() would accept an
        // undeclared name as a dynamic property. A missing one has the index -1, which gives an
        // invalid property and stops at the ASSERT.
        const QMetaProperty settings = meta->property(meta->indexOfProperty("settings"));
        ASSERT_TRUE(settings.isValid());
        // Designable puts the property in Designer's property editor, and stored lets it be saved
        // with the form; without either, settings made in Designer would be out of reach or lost.
        EXPECT_TRUE(settings.isDesignable());
        EXPECT_TRUE(settings.isWritable());
        EXPECT_TRUE(settings.isStored());
        EXPECT_EQ(settings.metaType(), QMetaType::fromType<QString>());
        // Holds for a new control too, before anything has been set.
        EXPECT_EQ(control->property("settings").toString(), captionReply(control, "return=all"));
    }
}

// Settings written twice: the second text is what the control then holds,
// line by line in the order given (a later line wins), with what it leaves
// out at its default again.
struct settingsCase
{
    const char* key;
    const char* first;
    const char* second;
    const char* read; // "return=all" after the second
};

// The log control's database settings as "return=all" gives them by default.
#define LOG_DATABASE_DEFAULTS                                                                                  \
    "dbEnable=true\ndbDriver=\nDatabase=\nHost=\nUser=\nPassword=\n"                                          \
    "dbEnable_reserve=true\ndbDriver_reserve=\nDatabase_reserve=\nHost_reserve=\nUser_reserve=\nPassword_reserve=\n"

// For the table, the second text has Windows line ends, an empty line and Table twice: locations
// wins, and Host=db1 and ReadOnly=false from the first text are gone. For the form, the last line
// has no line end, the filter disappears, and the added field is replaced, not joined by a second
// one. For the log, width.device goes from 110 through 90 to 120.
const settingsCase settingsCases[] = {
    {"velk_data_Table", "dbDriver=QIBASE\nHost=db1\nDatabase=facility\nTable=devices\nReadOnly=false\n",
     "dbDriver=QSQLITE\r\nDatabase=:memory:\r\n\r\nTable=devices\r\nTable=locations\r\n",
     "dbDriver=QSQLITE\nDatabase=:memory:\nHost=\nUser=\nPassword=\nTable=locations\n"},
    {"velk_data_form",
     "dbDriver=QSQLITE\nDatabase=:memory:\nTable=devices\nSlave.Field.Add=location,deviceLocation\n"
     "Filter.Set=rack > 2\n",
     "dbDriver=QSQLITE\nDatabase=:memory:\nTable=devices\nSlave.Field.Add=rack,deviceRack",
     "dbDriver=QSQLITE\nDatabase=:memory:\nHost=\nUser=\nPassword=\nTable=devices\n"
     "Slave.Field.Add=rack,deviceRack\n"},
    {"chronicle",
     "ShowGroup=false\nwidth.device=110\nVelkDriver=30\nSlave.Form.Device=deviceForm\nSlave.Navigate=monitor\n"
     "PrintPdf=log.pdf\n",
     "width.device=90\nwidth.device=120\n", LOG_DATABASE_DEFAULTS "width.device=120\n"},
    {"scriptor", "scaleWithCanvas=true\ngroup=studio\nscriptname=instance_info\nmode=execute\n",
     "scriptname=instance_info\n\nmode=execute\n", "scriptname=instance_info\nmode=execute\n"},
};

TEST_F(designerPlugin, theSettingsPropertySendsItsLinesInOrderAndReadsReturnAll)
{
    for (const settingsCase& c : settingsCases) {
        SCOPED_TRACE(c.key);
        QDesignerCustomWidgetInterface* widget = designerWidget(c.key);
        ASSERT_TRUE(widget);
        QWidget form;
        QWidget* control = widget->createWidget(&form);
        ASSERT_TRUE(control);
        // setProperty() returns false for a name the class does not declare, so this fails if the
        // control has no settings property of its own.
        ASSERT_TRUE(control->setProperty("settings", QString::fromUtf8(c.first)));
        EXPECT_EQ(control->property("settings").toString(), captionReply(control, "return=all"));
        // Written to the same control on purpose: a new one would start from its defaults and
        // could not show that the earlier settings are cleared.
        ASSERT_TRUE(control->setProperty("settings", QString::fromUtf8(c.second)));
        EXPECT_EQ(control->property("settings").toString(), c.read);
        EXPECT_EQ(captionReply(control, "return=all"), c.read);
    }
}

TEST_F(designerPlugin, editOnTheTaskMenuOpensEachControlsOwnDialogAndCancelKeepsItsSettings)
{
    // One core serves all the rounds, so controls of later rounds are asked about while earlier
    // entries are already registered with its manager.
    extensionsOnlyCore core;
    for (const boxEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        QDesignerCustomWidgetInterface* widget = designerWidget(entry.name);
        ASSERT_TRUE(widget);
        QWidget form;
        QWidget* control = widget->createWidget(&form);
        ASSERT_TRUE(control);
        // A known name, so that a rename typed into a cancelled dialog would be noticed.
        control->setObjectName("control");
        const QString before = control->property("settings").toString();

        QDesignerTaskMenuExtension* menu = taskMenuOf(&core, widget, control);
        ASSERT_TRUE(menu);
        const QList<QAction*> actions = menu->taskActions();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), "Edit...");
        // The preferred action is the same object as the one in the menu, so both ways lead to the
        // same dialog.
        EXPECT_EQ(menu->preferredEditAction(), actions[0]);

        // Set from inside the dialog's event loop. Without it the test would pass even if no
        // dialog opened, since nothing would have changed then either.
        bool shown = false;
        velk_whenShown(entry.dialog, [&](QWidget* dialog) {
            shown = true;
            // The name field is looked for first and skipped if a dialog has none; the Cancel
            // button has to be there.
            if (auto* name = dialog->findChild<QLineEdit*>("nameEdit"))
                name->setText("renamed");
            dialog->findChild<QPushButton*>("buttonCancel")->click();
        });
        actions[0]->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(control->objectName(), "control");
        EXPECT_EQ(control->property("settings").toString(), before);
    }
}

TEST_F(designerPlugin, okInTheEditDialogGivesTheControlTheDialogsSettingsAndName)
{
    extensionsOnlyCore core;
    QDesignerCustomWidgetInterface* widget = designerWidget("velk_data_Table");
    ASSERT_TRUE(widget);
    QWidget form;
    QWidget* control = widget->createWidget(&form);
    ASSERT_TRUE(control);
    control->setObjectName("grid");
    // Three lines are given, and the dialog starts from what the control makes of them. Driver and
    // database are left alone in the dialog, so finding them in the result shows that it keeps
    // what was not edited.
    control->setProperty("settings", QStringLiteral("dbDriver=QSQLITE\nDatabase=:memory:\nTable=devices\n"));

    QDesignerTaskMenuExtension* menu = taskMenuOf(&core, widget, control);
    ASSERT_TRUE(menu);
    // Must be set up before the action is triggered below, since the dialog is handled while
    // trigger() is still running.
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("nameEdit")->setText("devicesGrid");
        dialog->findChild<QLineEdit*>("table")->setText("locations");
        dialog->findChild<QCheckBox*>("readOnly")->setChecked(false);
        dialog->findChild<QPushButton*>("buttonOk")->click();
    });
    // This core has no form window and no undo history, so the result is read from the control
    // itself.
    menu->preferredEditAction()->trigger();
    EXPECT_EQ(control->objectName(), "devicesGrid");
    // Host, User and Password come back as empty lines although they were never given;
    // ReadOnly=false comes from the box unticked in the dialog.
    EXPECT_EQ(control->property("settings").toString(),
              "dbDriver=QSQLITE\nDatabase=:memory:\nHost=\nUser=\nPassword=\nTable=locations\nReadOnly=false\n");
}

TEST_F(designerPlugin, offersNoTaskMenuForOtherWidgets)
{
    extensionsOnlyCore core;
    QDesignerCustomWidgetInterface* widget = designerWidget("scriptor");
    ASSERT_TRUE(widget);
    // The factory has to be registered first: with an empty manager a null pointer would come back
    // for any widget, and the check on the label would show nothing.
    widget->initialize(&core);
    QLabel label;
    EXPECT_EQ(qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), &label), nullptr);
}

} // namespace
