// The designer edit of the table control: its settings in the edit dialog,
// and on OK a reset and the dialog's values sent back through the caption
// setter.
#include "velk_data_Table.h"

#include "dbConnection.h"
#include "editDialogRun.h"
#include "velk_data_table_edit.h"
#include "velk_settingsText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <memory>

void velk_data_Table::edit(bool* changed, bool* suppressInsertEventFilter)
{
    Q_UNUSED(suppressInsertEventFilter); // the caller's flag; the table leaves it as it is
    QPointer<velk_data_table_edit> dialog = new velk_data_table_edit(editDialogOwner(this));
    dialog->nameEdit->setText(objectName());
    dialog->mainDb.show(source.connection().mainSettings, tableName);
    dialog->readOnly->setChecked(readOnly);

    const editOutcome outcome = runEditDialog(this, dialog, changed);
    std::unique_ptr<velk_data_table_edit> done(dialog.data());
    if (outcome != editOutcome::Accepted)
        return;
    const QString name = done->nameEdit->text();
    const QStringList commands = done->mainDb.commands()
        << QStringLiteral("ReadOnly=") + QLatin1String(done->readOnly->isChecked() ? "true" : "false");
    done.reset();

    resetSettings();
    setObjectName(name);
    for (QString command : commands)
        setCaption(command);
}

QString velk_data_Table::settings() const
{
    return velk_settingsOf(const_cast<velk_data_Table*>(this));
}

void velk_data_Table::setSettings(const QString& lines)
{
    // What the text leaves out is the default, as for a control just built.
    QString reset = QStringLiteral("reset");
    setCaption(reset);
    velk_sendSettings(this, lines);
}
