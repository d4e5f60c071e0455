#include "editDialogRun.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

QWidget* editDialogOwner(QWidget* control)
{
    QWidget* window = control->window();
    return window == control ? nullptr : window;
}

editOutcome runEditDialog(QWidget* control, QDialog* dialog)
{
    const QPointer<QWidget> self(control);
    const QPointer<QDialog> shown(dialog);
    QObject::connect(control, &QObject::destroyed, dialog, &QDialog::reject);
    const int result = dialog->exec();
    if (!self)
        return editOutcome::ControlGone;
    return shown && result == QDialog::Accepted ? editOutcome::Accepted : editOutcome::Cancelled;
}
