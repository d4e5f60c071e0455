#pragma once
// How a control runs its edit dialog for the panel designer.
//
// The dialog belongs to the control's window, never to the control itself,
// so that a style sheet the panel gives the control (the log control's
// "stylesheet.style=") does not restyle the designer's dialog; a control
// that is a window of its own gives the dialog no owner. Should the control
// go while the dialog runs, the dialog is cancelled.

class QDialog;
class QWidget;

QWidget* editDialogOwner(QWidget* control);

enum class editOutcome {
    Accepted,
    Cancelled,
    ControlGone // the control was deleted meanwhile: touch nothing of it
};

// Runs `dialog`, made with editDialogOwner(control), modally, and sets the
// caller's flag behind `changed` (if any): true on OK, false on Cancel,
// untouched when the control has gone. Deletes nothing: the caller deletes
// the dialog, if it is still there.
editOutcome runEditDialog(QWidget* control, QDialog* dialog, bool* changed);
