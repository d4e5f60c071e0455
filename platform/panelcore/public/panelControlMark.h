#pragma once
// Marks the widgets that PanelCore placed on a panel, so that the panel can
// tell its controls from the other widgets it holds. The mark is a serial
// number: raising a control reorders its siblings, not its creation order.

#include <QObject>
#include <QVariant>
#include <atomic>

inline void velk_markControl(QObject* control)
{
    static std::atomic<qint64> serial{0};
    control->setProperty("velk_control", qint64(++serial));
}

// The control's serial number; 0 for any other object.
inline qint64 velk_controlSerial(const QObject* object)
{
    return object->isWidgetType() ? object->property("velk_control").toLongLong() : 0;
}

// Which <control> element of its panel file made a control, counting from 0,
// so that a designer can write the control's settings back to its element.
inline void velk_markPanelIndex(QObject* control, int index)
{
    control->setProperty("velk_panelIndex", index);
}

// -1 for an object that no panel file made.
inline int velk_panelIndex(const QObject* object)
{
    const QVariant index = object->property("velk_panelIndex");
    return index.isValid() ? index.toInt() : -1;
}
