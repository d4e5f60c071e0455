#pragma once
// What the edit dialogs' widget classes share: every widget is made with
// its object name, by which the designer's tools and the tests find it.

#include <QLatin1String>
#include <QObject>

template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
