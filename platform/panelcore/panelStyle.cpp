/*
 * Clears the control's style sheet before looking up the named one, so that no earlier style
 * remains where the lookup sets nothing.
 */
#include "panelStyle.h"

#include "velk_cachedData.h"

#include <QWidget>

void velk_setControlStyle(QWidget* control, const QString& name)
{
    control->setStyleSheet(QString());
    // A copy, so the caller's name stays as it is whatever getStyle does to the string.
    QString style = name;
    velk_stylesheet::getStyle(style, control);
}
