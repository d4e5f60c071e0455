// The designer edits of the table and form controls: the dialogs filled
// from the controls, and on OK the dialogs' values sent back as commands,
// in order; Cancel writes nothing; and a control edited onto a real SQLite
// table shows it.
#include "deviceTables.h"
#include "editDialogProbe.h"
#include "pressableListView.h"
#include "qstringPrinter.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "velk_data_form_edit.h"
#include "velk_data_table_edit.h"
#include "velk_label.h"
#include "velk_modalDriver.h"
#include "velk_waitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Notes every command the control receives, with its name at that moment.
template <class Control>
class recording : public Control
{
public:
    recording(QWidget* parent, const char* name)
        : Control(parent, name)
    {
    }
    void setCaption(QString& command) override
    {
        // The text is copied before the base class gets the reference and can change it. Because
        // the name is added here, a dialog that renamed the control only after sending its
        // settings would show up under the old name.
        received.append(command + QStringLiteral(" @") + this->objectName());
        Control::setCaption(command);
    }
    QStringList received;
};

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

QStringList at(const QString& name, QStringList commands)
{
    // The list is taken by value, so the caller's copy stays as it is. With the name "grid",
    // "Host=db1" becomes "Host=db1 @grid", the form in which recording notes it.
    for (QString& command : commands)
        command += " @" + name;
    return commands;
}

// The table control, its database never reached: the driver is not installed.
const QStringList tableSettings{"dbDriver=QIBASE", "Host=db1", "Database=facility", "User=velk",
                                "Password=s3cret", "Table=devices", "ReadOnly=false"};

TEST(tableControlEdit, fillsTheDialogFromTheControl)
{
    recording<velk_data_Table> table(nullptr, "grid");
    for (const QString& command : tableSettings)
        sendCaption(&table, command);
    // The handler is set up before edit() is called, because it runs while edit() is still waiting
    // for its dialog. It has to close the dialog itself, here with Cancel, for edit() to return.
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        const struct
        {
            const char* name;
            const char* text;
        } fields[] = {{"nameEdit", "grid"}, {"hostName", "db1"},     {"database", "facility"},
                      {"username", "velk"}, {"password", "s3cret"}, {"table", "devices"}};
        for (const auto& field : fields)
            EXPECT_EQ(child<QLineEdit>(dialog, field.name)->text(), field.text) << field.name;
        EXPECT_FALSE(child<QCheckBox>(dialog, "readOnly")->isChecked());
        auto* driver = child<QComboBox>(dialog, "driver");
        // The control's driver is not among the installed ones, so it is expected as an extra
        // entry at the end; without it the box could not show the control's own setting.
        EXPECT_EQ(itemsOf(driver), QSqlDatabase::drivers() + QStringList{"QIBASE"});
        EXPECT_EQ(driver->currentText(), "QIBASE");
        velk_keepScreenshot(dialog, "tableControlEdit");
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    // Both flags may be null for a caller that does not want the answers.
    table.edit(nullptr, nullptr);
}

TEST(tableControlEdit, okNamesTheControlAndSendsItsSettingsInOrder)
{
    recording<velk_data_Table> table(nullptr, "grid");
    for (const QString& command : tableSettings)
        sendCaption(&table, command);
    // From here on the record holds only what the dialog sends, not the settings made above.
    table.received.clear();
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        child<QLineEdit>(dialog, "nameEdit")->setText("devicesGrid");
        child<QComboBox>(dialog, "driver")->setCurrentText("QSQLITE");
        child<QLineEdit>(dialog, "hostName")->clear();
        child<QLineEdit>(dialog, "table")->setText("locations");
        child<QCheckBox>(dialog, "readOnly")->setChecked(true);
        child<QPushButton>(dialog, "buttonOk")->click();
    });
    // Each flag starts at the value that would expose a mistake: changed has to be turned to true,
    // and suppress would show a reset to false.
    bool changed = false, suppress = true;
    table.edit(&changed, &suppress);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(suppress) << "the second flag is not the table's to touch";
    EXPECT_EQ(table.objectName(), "devicesGrid");
    // All seven settings are sent, the untouched ones too, and each already carries the new name,
    // so the rename comes first. The cleared host goes out as an empty "Host=", which is what
    // overwrites db1.
    EXPECT_EQ(table.received, at("devicesGrid", {"dbDriver=QSQLITE", "Host=", "Database=facility", "User=velk",
                                                  "Password=s3cret", "Table=locations", "ReadOnly=true"}));
    // The control reports in an order of its own, Database before Host, and ReadOnly is not part
    // of the answer.
    EXPECT_EQ(sendCaption(&table, "return=all"),
              "dbDriver=QSQLITE\nDatabase=facility\nHost=\nUser=velk\nPassword=s3cret\nTable=locations\n");
}

TEST(tableControlEdit, cancelWritesNothing)
{
    recording<velk_data_Table> table(nullptr, "grid");
    for (const QString& command : tableSettings)
        sendCaption(&table, command);
    // The question goes to the same recording control, so it is asked before the record is
    // cleared, and asked again below only after the record was found empty.
    const QString before = sendCaption(&table, "return=all");
    table.received.clear();
    velk_whenShown("velk_data_table_edit", [](QWidget* dialog) {
        child<QLineEdit>(dialog, "nameEdit")->setText("other");
        child<QLineEdit>(dialog, "table")->setText("other");
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    // changed starts as true here, so Cancel has to write false to pass; leaving the flag alone
    // would not be enough.
    bool changed = true, suppress = true;
    table.edit(&changed, &suppress);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(suppress);
    EXPECT_TRUE(table.received.isEmpty());
    EXPECT_EQ(table.objectName(), "grid");
    EXPECT_EQ(sendCaption(&table, "return=all"), before);
}

TEST(tableControlEdit, aTableEditedOntoADatabaseShowsItsRows)
{
    // Declared before the panel, the directory is destroyed after it, so the database file
    // outlives the table that has it open.
    QTemporaryDir dir;
    const QString file = dir.filePath("devices.sqlite");
    QString error;
    ASSERT_TRUE(makeSqliteDevices(file, sampleDevices(), &error)) << error.toStdString();
    QWidget panel;
    auto* table = new velk_data_Table(&panel, "grid");
    velk_whenShown("velk_data_table_edit", [file, &panel](QWidget* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &panel) << "it belongs to the panel";
        child<QComboBox>(dialog, "driver")->setCurrentText("QSQLITE");
        child<QLineEdit>(dialog, "database")->setText(file);
        child<QLineEdit>(dialog, "table")->setText("devices");
        child<QPushButton>(dialog, "buttonOk")->click();
    });
    table->edit(nullptr, nullptr);
    // The rows may arrive after edit() has returned, so the model is polled for, and it may still
    // be null in the first checks.
    ASSERT_TRUE(velk_waitFor([table] { return table->model() && table->model()->rowCount() == 6; }));
    // The third row's name holds an apostrophe, which must come through the database unchanged.
    EXPECT_EQ(table->model()->index(2, 1).data().toString(), "O'Brien cam");
}

TEST(tableControlEdit, aTableThatGoesWhileItsDialogIsOpenTakesTheDialogWithIt)
{
    auto* table = new velk_data_Table(nullptr, "grid");
    // The delete runs while the table's own edit() is still on the stack, so edit() must not touch
    // a member after its dialog has ended. The table has no parent that could delete it a second
    // time, and the pointer is not used afterwards.
    velk_whenShown("velk_data_table_edit", [table](QWidget*) { delete table; });
    // The flag keeps its true, unlike after Cancel, which writes false: that is how the test tells
    // the two endings apart.
    bool changed = true;
    table->edit(&changed, nullptr);
    EXPECT_TRUE(changed) << "nothing is written for a control that has gone";
}

// A form bound to two controls, its database never reached.
const QStringList formSettings{"dbDriver=QIBASE", "Host=db1", "Database=facility", "User=velk", "Password=s3cret",
                               "Table=devices", "Slave.Field.Add=location,locationLabel",
                               "Slave.Field.Add=device_name,nameLabel", "Filter.Set=kind='camera'"};

QList<QPair<QString, QString>> listed(QWidget* dialog)
{
    // The cast is unchecked; it holds because the handlers that call this wait for a dialog named
    // velk_data_form_edit.
    return static_cast<velk_data_form_edit*>(dialog)->rows();
}

TEST(formControlEdit, fillsTheDialogFromTheControlAndItsBindings)
{
    recording<velk_data_form> form(nullptr, "deviceForm");
    for (const QString& command : formSettings)
        sendCaption(&form, command);
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        const struct
        {
            const char* name;
            const char* text;
        } fields[] = {{"nameEdit", "deviceForm"}, {"hostName", "db1"},       {"database", "facility"},
                      {"username", "velk"},       {"password", "s3cret"},    {"table", "devices"},
                      {"dbFilter", "kind='camera'"}};
        for (const auto& field : fields)
            EXPECT_EQ(child<QLineEdit>(dialog, field.name)->text(), field.text) << field.name;
        auto* driver = child<QComboBox>(dialog, "driver");
        EXPECT_EQ(itemsOf(driver), QSqlDatabase::drivers() + QStringList{"QIBASE"});
        EXPECT_EQ(driver->currentText(), "QIBASE");
        // formSettings binds location before device_name, yet device_name is expected in row 0:
        // the list is ordered by field, not by when a binding was added. The next test counts on
        // these row numbers.
        EXPECT_EQ(listed(dialog), (QList<QPair<QString, QString>>{{"device_name", "nameLabel"},
                                                                  {"location", "locationLabel"}}))
            << "one row per binding, in field order";
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        velk_keepScreenshot(dialog, "formControlEdit");
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    form.edit(nullptr, nullptr);
}

TEST(formControlEdit, okSendsTheSettingsThenBindsTheRowsThatNameAControlInListOrder)
{
    recording<velk_data_form> form(nullptr, "deviceForm");
    for (const QString& command : formSettings)
        sendCaption(&form, command);
    form.received.clear();
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        auto* edit = static_cast<velk_data_form_edit*>(dialog);
        edit->nameEdit->setText("cameraForm");
        edit->dbFilter->setText("kind='router'");
        auto* list = edit->displayList;
        // Row 1 is location. It is changed before anything is deleted, while the row numbers are
        // still those of the filled dialog.
        list->topLevelItem(1)->setText(1, "placeLabel"); // location moves to another control
        // A press needs a visible cell, so the tab with the list is brought to the front first.
        edit->tabWidget->setCurrentIndex(1);
        pressCell(list, 0, 1);
        edit->buttonDel->click(); // device_name is no longer bound
        edit->buttonAdd->click(); // " - " without a control: not bound
        edit->appendBinding("kind", "kindLabel");
        edit->buttonAdd->click();
        // Deleting row 0 moved location up, so the rows are now 0 location, 1 " - ", 2 kind and 3
        // " - ". Row 3 is the second blank one; row 1 stays without a control and must be left
        // out.
        list->topLevelItem(3)->setText(1, "dashLabel"); // " - " with a control: bound as it stands
        edit->buttonOk->click();
    });
    bool changed = false, suppress = true;
    form.edit(&changed, &suppress);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(suppress) << "the second flag is not the form's to touch";
    EXPECT_EQ(form.objectName(), "cameraForm");
    // Filter=Clear comes before Filter.Set, so the new condition replaces the old one. No command
    // takes a binding away, yet the answer below no longer has device_name: the rows sent replace
    // the former bindings as a whole.
    EXPECT_EQ(form.received,
              at("cameraForm", {"dbDriver=QIBASE", "Host=db1", "Database=facility", "User=velk", "Password=s3cret",
                                "Table=devices", "Filter=Clear", "Filter.Set=kind='router'",
                                "Slave.Field.Add=location,placeLabel", "Slave.Field.Add=kind,kindLabel",
                                "Slave.Field.Add= - ,dashLabel"}));
    // The bindings are reported by field and not in the order sent: " - " begins with a space and
    // sorts first, then kind, then location.
    EXPECT_EQ(sendCaption(&form, "return=all"),
              "dbDriver=QIBASE\nDatabase=facility\nHost=db1\nUser=velk\nPassword=s3cret\nTable=devices\n"
              "Slave.Field.Add= - ,dashLabel\nSlave.Field.Add=kind,kindLabel\nSlave.Field.Add=location,placeLabel\n"
              "Filter.Set=kind='router'\n");
}

TEST(formControlEdit, anEmptyFilterClearsTheFilter)
{
    recording<velk_data_form> form(nullptr, "deviceForm");
    for (const QString& command : formSettings)
        sendCaption(&form, command);
    form.received.clear();
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        child<QLineEdit>(dialog, "dbFilter")->clear();
        child<QPushButton>(dialog, "buttonOk")->click();
    });
    form.edit(nullptr, nullptr);
    EXPECT_TRUE(form.received.contains("Filter=Clear @deviceForm"));
    // This looks for the text anywhere in a command, so it has to run before the control is asked
    // for return=Filter.Set, which contains it.
    EXPECT_TRUE(form.received.filter("Filter.Set").isEmpty());
    EXPECT_EQ(sendCaption(&form, "return=Filter.Set"), "Filter.Set=");
}

TEST(formControlEdit, cancelWritesNothing)
{
    recording<velk_data_form> form(nullptr, "deviceForm");
    for (const QString& command : formSettings)
        sendCaption(&form, command);
    const QString before = sendCaption(&form, "return=all");
    form.received.clear();
    velk_whenShown("velk_data_form_edit", [](QWidget* dialog) {
        auto* edit = static_cast<velk_data_form_edit*>(dialog);
        edit->nameEdit->setText("other");
        edit->appendBinding("kind", "kindLabel");
        edit->buttonCancel->click();
    });
    bool changed = true, suppress = true;
    form.edit(&changed, &suppress);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(suppress);
    EXPECT_TRUE(form.received.isEmpty());
    EXPECT_EQ(form.objectName(), "deviceForm");
    // The binding appended in the dialog lived only in its list; the control's own bindings are as
    // they were.
    EXPECT_EQ(sendCaption(&form, "return=all"), before);
}

TEST(formControlEdit, aFormEditedWithItsDatabasesFieldsShowsTheFirstRecordInItsControl)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("devices.sqlite");
    QString error;
    ASSERT_TRUE(makeSqliteDevices(file, sampleDevices(), &error)) << error.toStdString();
    QWidget panel;
    auto* form = new velk_data_form(&panel, "deviceForm");
    auto* nameLabel = new velk_label(&panel, "nameLabel");
    panel.show();
    velk_whenShown("velk_data_form_edit", [file](QWidget* dialog) {
        auto* edit = static_cast<velk_data_form_edit*>(dialog);
        edit->mainDb.driver->setCurrentText("QSQLITE");
        edit->mainDb.database->setText(file);
        edit->mainDb.table->setText("devices");
        edit->buttonGetFields->click();
        // The button is enabled again once the fields have been read, so its state serves as the
        // sign that the list is filled.
        ASSERT_TRUE(velk_waitFor([edit] { return edit->buttonGetFields->isEnabled(); }));
        // value(1) gives an empty pair when there are fewer rows, so a short list fails here
        // instead of leading to a null item in the next line.
        ASSERT_EQ(edit->rows().value(1).first, "device_name");
        edit->displayList->topLevelItem(1)->setText(1, "nameLabel");
        edit->buttonOk->click();
    });
    form->edit(nullptr, nullptr);
    // The label gets its text from the first record, without any command that moves to a record.
    EXPECT_TRUE(velk_waitFor([nameLabel] { return nameLabel->text() == "rtr-main"; }));
    // Reading the fields put a row in the list for more than one column, but only device_name was
    // given a control; the others must not become bindings.
    EXPECT_EQ(sendCaption(form, "return=all").count("Slave.Field.Add="), 1) << "only the row given a control";
}

TEST(formControlEdit, aFormThatGoesWhileItsDialogIsOpenTakesTheDialogWithIt)
{
    auto* form = new velk_data_form(nullptr, "deviceForm");
    velk_whenShown("velk_data_form_edit", [form](QWidget*) { delete form; });
    // As with the table, true has to survive: edit() returns without writing the flag once the
    // form is gone.
    bool changed = true;
    form->edit(&changed, nullptr);
    EXPECT_TRUE(changed) << "nothing is written for a control that has gone";
}

} // namespace
