// The designer edit of the table control: its settings in the edit dialog,
// and on OK a reset and the dialog's values sent back through the caption
// setter.
#include "velk_data_Table.h"

#include "dbConnection.h"
#include "editDialogRun.h"
#include "sqlDriverList.h"
#include "velk_data_table_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <memory>

void velk_data_Table::edit(bool* changed, bool* suppressInsertEventFilter)
{
    Q_UNUSED(suppressInsertEventFilter); // the caller's flag; the table leaves it as it is
    QPointer<velk_data_table_edit> dialog = new velk_data_table_edit(editDialogOwner(this));
    const dbConnectionSettings& main = connection->mainSettings;
    dialog->nameEdit->setText(objectName());
    dialog->hostName->setText(main.hostName);
    dialog->database->setText(main.databaseName);
    dialog->username->setText(main.userName);
    dialog->password->setText(main.password);
    dialog->table->setText(tableName);
    dialog->readOnly->setChecked(readOnly);
    fillDriverList(dialog->driver, main.driver);

    const editOutcome outcome = runEditDialog(this, dialog);
    std::unique_ptr<velk_data_table_edit> done(dialog.data());
    if (outcome == editOutcome::ControlGone)
        return;
    if (outcome == editOutcome::Cancelled) {
        if (changed)
            *changed = false;
        return;
    }
    const QString name = done->nameEdit->text();
    const QStringList commands{
        QStringLiteral("dbDriver=") + done->driver->currentText(),
        QStringLiteral("Host=") + done->hostName->text(),
        QStringLiteral("Database=") + done->database->text(),
        QStringLiteral("User=") + done->username->text(),
        QStringLiteral("Password=") + done->password->text(),
        QStringLiteral("Table=") + done->table->text(),
        QStringLiteral("ReadOnly=") + QLatin1String(done->readOnly->isChecked() ? "true" : "false"),
    };
    done.reset();

    if (changed)
        *changed = true;
    resetSettings();
    setObjectName(name);
    for (QString command : commands)
        setCaption(command);
}
