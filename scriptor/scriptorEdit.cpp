// The designer edit of the script control: its settings and its script's
// parameters in the editor dialog, handed back through the caption setter.
#include "scriptor.h"
#include "scriptor_p.h"

#include "decodeCaptionString.h"
#include "velk_script_loader_editBaseImpl.h"
#include "velk_settingsText.h"
#include "velk_text.h"

#include <QCheckBox>
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <memory>

namespace {
// Shows the control's settings and the script's parameters in a modal dialog and, on OK, sends
// them back through setCaption as if the host had sent them. The parameters come from
// ParentCallback's answer to "return=all", one table row per line. The dialog runs its own event
// loop, so the control has to be checked for being alive before its members are used again.
void trace(const char* step)
{
    qDebug().noquote() << QLatin1String(step);
}

QString cellText(const QTableWidget* table, int row, int column)
{
    // item() is null for a cell that was never filled; it reads as empty.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}
}

void scriptor::edit(bool* changed, bool* suppressInsertEventFilter)
{
    trace("scriptor::edit");
    // The dialog belongs to this control: should the control go while the
    // dialog runs, it takes the dialog with it, and the guards below notice.
    QPointer<velk_script_loader_editBaseImpl> dialog = new velk_script_loader_editBaseImpl(this, d->path);

    dialog->setParameterNamesReadOnly(true);
    dialog->scriptPath->setText(d->scriptName);
    dialog->instance->setText(d->instance);
    dialog->group->setText(d->group);
    dialog->id->setText(objectName());
    dialog->checkBox_scale->setChecked(d->scaleWithCanvas);
    dialog->checkBox_scaleFont->setEnabled(d->scaleWithCanvas);
    dialog->checkBox_scaleFont->setChecked(d->scaleFontWithCanvas);

    trace("scriptor::edit ParentCallback return all");
    trace("scriptor::edit ParentCallback 1");
    const luaRef answer = CallbackParent(decodeCaptionString("return=all"));
    trace("scriptor::edit ParentCallback 2");
    if (answer.isString()) {
        trace("scriptor::edit ParentCallback 3");
        // Read as the control reads every answer of its script (scriptAnswer).
        const QStringList lines = velk_fromBytes(answer.toString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        trace("scriptor::edit ParentCallback 4");
        trace("scriptor::edit ParentCallback 5");
        for (const QString& line : lines) {
            trace("scriptor::edit ParentCallback 6 Loop");
            // The name ends at the first "=": a value may hold more of them.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            dialog->appendParameter(line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
        }
    }

    trace("scriptor::edit ParentCallback 7");
    const QPointer<scriptor> self(this);
    const int result = dialog->exec();
    if (!self || !dialog)
        return;
    const std::unique_ptr<velk_script_loader_editBaseImpl> done(dialog.data());
    if (result != QDialog::Accepted)
        return;
    trace("scriptor::edit ParentCallback 8");
    if (changed)
        *changed = true;
    if (suppressInsertEventFilter)
        *suppressInsertEventFilter = false;

    const auto send = [this](QString command) { setCaption(command); };
    const bool stretch = done->checkBox_scale->isChecked();
    send(QStringLiteral("scaleWithCanvas=") + QLatin1String(stretch ? "true" : "false"));
    send(QStringLiteral("scaleFontWithCanvas=")
         + QLatin1String(stretch && done->checkBox_scaleFont->isChecked() ? "true" : "false"));
    send(QStringLiteral("scriptname=") + done->scriptPath->text());
    send(QStringLiteral("instance=") + done->instance->text());
    send(QStringLiteral("group=") + done->group->text());
    setObjectName(done->id->text());
    for (int row = 0; row < done->table1->rowCount(); ++row)
        send(cellText(done->table1, row, 0) + QLatin1Char('=') + cellText(done->table1, row, 1));
}

QString scriptor::settings() const
{
    return velk_settingsOf(const_cast<scriptor*>(this));
}

void scriptor::setSettings(const QString& lines)
{
    // "return=all" leaves out the control's own settings that are off or
    // empty; they start so here, as on a control just built. The script's
    // own settings are its script's to keep.
    d->scaleWithCanvas = false;
    d->scaleFontWithCanvas = false;
    d->group.clear();
    velk_sendSettings(this, lines);
}
