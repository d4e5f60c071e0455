// Controls on the script's panels: state, place, new controls, caption
// commands and queries; and the script control's own geometry.
#include "scriptor.h"
#include "scriptor_p.h"

#include "PanelCore.h"
#include "panelFile.h"
#include "velk_captionTarget.h"
#include "velk_text.h"

#include <QDebug>
#include <QPointer>

QWidget* scriptor::findWidget(const QString& panel, const QString& control)
{
    QWidget* top = d->panels.value(panel);
    // The host's panel belongs to the host: it is reached, never registered.
    if (!top && panel.isEmpty())
        top = parentWidget();
    if (!top) {
        qDebug().noquote() << QStringLiteral("can't find panel of name %1").arg(panel);
        return nullptr;
    }
    // Direct children only: a control inside a group of the panel is not found.
    for (QObject* child : top->children()) {
        if (child->objectName() != control)
            continue;
        if (!child->isWidgetType()) {
            qDebug().noquote() << QStringLiteral("found but not widget");
            return nullptr;
        }
        return static_cast<QWidget*>(child);
    }
    qDebug().noquote() << QStringLiteral("can't find control of name %1 on panel %2").arg(control, panel);
    return nullptr;
}

bool scriptor::ControlState(const char* panel, const char* control, bool enable)
{
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control)))
        widget->setEnabled(enable);
    return false;
}

bool scriptor::CE(const char* panel, const char* control)
{
    return ControlState(panel, control, true);
}

bool scriptor::CD(const char* panel, const char* control)
{
    return ControlState(panel, control, false);
}

bool scriptor::CS(const char* panel, const char* control)
{
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control)))
        widget->show();
    return false;
}

bool scriptor::CH(const char* panel, const char* control)
{
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control)))
        widget->hide();
    return false;
}

bool scriptor::CM(const char* panel, const char* control, int x, int y)
{
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control)))
        widget->move(x, y);
    return false;
}

luaRef scriptor::CP(const char* panel, const char* control)
{
    QPoint position;
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control)))
        position = widget->pos();
    luaRef table = luaRef::newTable(d->luaState);
    table.set("x", position.x());
    table.set("y", position.y());
    return table;
}

std::string scriptor::CC(const char* panel, const char* name, const char* type, int x, int y, int width, int height,
                         const char* settings)
{
    QWidget* top = d->panels.value(velk_fromBytes(panel));
    if (!top)
        return std::string();
    PanelCore core;
    QWidget* control = core.createWidget(velk_fromBytes(type), top, velk_fromBytes(name), x, y, width, height);
    if (!control)
        return std::string();

    // The new control first learns where the script's files lie, then its settings.
    QStringList commands{QStringLiteral("path=") + d->path};
    commands += velk_fromBytes(settings).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QPointer<QWidget> guard(control);
    for (QString& command : commands) {
        if (!guard)
            return std::string(); // a command took the control down
        velk_sendCaption(control, command);
    }
    if (!guard)
        return std::string();
    listenTo(control);
    control->show();
    return velk_toStdString(control->objectName());
}

bool scriptor::TP(const char* key, const char* value, const char* panel, const char* control)
{
    if (QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control))) {
        QString command = QStringLiteral("%1=%2").arg(velk_fromBytes(key), velk_fromBytes(value));
        velk_sendCaption(widget, command);
    }
    return false;
}

std::string scriptor::TG(const char* key, const char* panel, const char* control)
{
    QWidget* widget = findWidget(velk_fromBytes(panel), velk_fromBytes(control));
    if (!widget)
        return std::string();
    const QString name = velk_fromBytes(key);
    const QString query = QStringLiteral("return=") + name;
    QString answer = query;
    velk_sendCaption(widget, answer);
    // An unchanged query was not answered; an answer for another key is none.
    if (answer == query || answer.isEmpty() || !answer.startsWith(name))
        return std::string();
    return velk_toStdString(answer.mid(name.size() + 1));
}

void scriptor::SetGeometry(int x, int y, int width, int height)
{
    // The new minimum first: the old one would keep the control from shrinking.
    setMinimumSize(width, height);
    // Clamped as the panel runtime places controls, so that no edge overflows.
    setGeometry(velk_panelRect(x, y, width, height));
}

void scriptor::SetSize(int width, int height)
{
    SetGeometry(x(), y(), width, height);
}
