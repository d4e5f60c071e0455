/*
 * Runs an edit dialog modally and reports how it ended, even if the control or the dialog is
 * deleted meanwhile.
 */
#include "editDialogRun.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

QWidget* editDialogOwner(QWidget* control)
{
    QWidget* window = control->window();
    return window == control ? nullptr : window;
}

editOutcome runEditDialog(QWidget* control, QDialog* dialog, bool* changed)
{
    // exec() runs an event loop in which either object can be deleted; these pointers then turn
    // null.
    const QPointer<QWidget> self(control);
    const QPointer<QDialog> shown(dialog);
    QObject::connect(control, &QObject::destroyed, dialog, &QDialog::reject);
    const int result = dialog->exec();
    // Checked before the flag is written, since the flag may have gone with the control.
    if (!self)
        return editOutcome::ControlGone;
    const bool accepted = shown && result == QDialog::Accepted;
    if (changed)
        *changed = accepted;
    return accepted ? editOutcome::Accepted : editOutcome::Cancelled;
}
