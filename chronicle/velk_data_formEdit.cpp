// The designer edit of the form control: its settings and bindings in the
// edit dialog, and on OK the dialog's values sent back through the caption
// setter and the bindings made anew from the dialog's rows.
#include "velk_data_form.h"

#include "dbConnection.h"
#include "editDialogRun.h"
#include "velk_data_form_edit.h"
#include "velk_settingsText.h"

#include <QLineEdit>
#include <QPointer>
#include <memory>

void velk_data_form::edit(bool* changed, bool* suppressInsertEventFilter)
{
    Q_UNUSED(suppressInsertEventFilter); // the caller's flag; the form leaves it as it is
    QPointer<velk_data_form_edit> dialog = new velk_data_form_edit(editDialogOwner(this));
    dialog->nameEdit->setText(objectName());
    dialog->mainDb.show(source.connection().mainSettings, tableName);
    dialog->dbFilter->setText(filter);
    for (auto binding = fieldBindings.cbegin(); binding != fieldBindings.cend(); ++binding)
        dialog->appendBinding(binding.key(), binding.value());

    const editOutcome outcome = runEditDialog(this, dialog, changed);
    std::unique_ptr<velk_data_form_edit> done(dialog.data());
    if (outcome != editOutcome::Accepted)
        return;
    const QString name = done->nameEdit->text();
    QStringList commands = done->mainDb.commands() << QStringLiteral("Filter=Clear");
    if (!done->dbFilter->text().isEmpty())
        commands.append(QStringLiteral("Filter.Set=") + done->dbFilter->text());
    const QList<QPair<QString, QString>> rows = done->rows();
    // Gone before the commands, so that no search of the panel for a bound
    // control finds its widgets.
    done.reset();

    setObjectName(name);
    for (QString command : commands)
        setCaption(command);

    // Only the rows that name a control are bound.
    clearBindings();
    for (const auto& row : rows) {
        if (row.second.isEmpty())
            continue;
        QString command = QStringLiteral("Slave.Field.Add=") + row.first + QLatin1Char(',') + row.second;
        setCaption(command);
    }
}

QString velk_data_form::settings() const
{
    return velk_settingsOf(const_cast<velk_data_form*>(this));
}

void velk_data_form::setSettings(const QString& lines)
{
    // What the text leaves out is the default, as for a control just built:
    // a reset, and the filter a reset keeps cleared.
    for (const char* command : {"reset", "Filter=Clear"}) {
        QString text = QString::fromLatin1(command);
        setCaption(text);
    }
    velk_sendSettings(this, lines);
}
