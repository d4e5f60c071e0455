/*
 * Implements the panel window, which takes its title from a plain caption and hands an "instance="
 * command on to its controls. The controls are found among its direct children by their serial,
 * and they receive the command in serial order.
 */
#include "velk_client_runtime.h"

#include "panelControlMark.h"
#include "velk_text.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <QStyleOption>

velk_client_runtime::velk_client_runtime(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name)
        setObjectName(velk_fromBytes(name));
}

velk_client_runtime::~velk_client_runtime() = default;

// "News" becomes the window title and "instance=2" goes to the controls, while another command
// with an equals sign, such as "text=News", is ignored.
void velk_client_runtime::setCaption(QString& command)
{
    if (!command.contains(QLatin1Char('='))) {
        setWindowTitle(command);
        return;
    }
    if (!command.startsWith(QLatin1String("instance=")))
        return;
    // The instance a panel is targeted at is what its controls work on.
    const QWidgetList controls = widgetList();
    // A control may delete another one while it handles the command; the guarded pointer then
    // turns null and is skipped.
    const QList<QPointer<QWidget>> guarded(controls.begin(), controls.end());
    for (const QPointer<QWidget>& control : guarded) {
        // Each control gets a fresh copy, since a control may overwrite the string it is given.
        QString forwarded = command;
        if (control)
            velk_sendCaption(control, forwarded);
    }
}

QWidgetList velk_client_runtime::widgetList() const
{
    QWidgetList controls;
    // Direct children only. The cast relies on a serial above 0 being given to widgets alone.
    for (QObject* child : children()) {
        if (velk_controlSerial(child) > 0)
            controls.append(static_cast<QWidget*>(child));
    }
    // Qt reorders children when one is raised or lowered, so their list does not keep the serial
    // order.
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return velk_controlSerial(a) < velk_controlSerial(b); });
    return controls;
}

void velk_client_runtime::paintEvent(QPaintEvent*)
{
    // Draws the widget background so that style sheets apply to panels.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
