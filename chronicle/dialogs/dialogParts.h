#pragma once
// What the edit dialogs' widget classes share: every widget is made with
// its object name, by which the designer's tools and the tests find it,
// and every dialog ends in the same row of buttons.

#include <QLatin1String>
#include <QObject>

class QDialog;
class QHBoxLayout;
class QPushButton;

template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// "&Help" (Alt+H) on the left; "&OK" (Alt+O), the default, which accepts,
// and "&Cancel" (Alt+C), which rejects, on the right. Named button_help,
// buttonOk and buttonCancel.
struct dialogButtons
{
    QPushButton* help;
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

dialogButtons addDialogButtons(QDialog* dialog);
