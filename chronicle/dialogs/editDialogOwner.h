#pragma once
// The window an edit dialog belongs to: the control's window, never the
// control itself, so that a style sheet the panel gives the control (its
// "stylesheet.style=" command) does not restyle the designer's dialog. A
// control that is a window of its own gives the dialog no owner.

#include <QWidget>

inline QWidget* editDialogOwner(QWidget* control)
{
    QWidget* window = control->window();
    return window == control ? nullptr : window;
}
