#pragma once
// Marks the widgets that PanelCore placed on a panel, so that the panel can
// tell its controls from the other widgets it holds.

#include <QObject>
#include <QVariant>

inline void velk_markControl(QObject* control)
{
    control->setProperty("velk_control", true);
}

inline bool velk_isControl(const QObject* object)
{
    return object->isWidgetType() && object->property("velk_control").toBool();
}
