// Panels and popups: the registry of the script's panels, the popups that
// show them, and the notifications of their controls on the way to
// ButtonCallback.
#include "scriptor.h"
#include "scriptor_p.h"

#include "PanelCore.h"
#include "panelFile.h"
#include "decodeCaptionString.h"
#include "velk_captionTarget.h"
#include "velk_popup.h"
#include "velk_text.h"

#include <QDebug>
#include <stdexcept>
#include <utility>

namespace {

// A panel file is taken from the script's folder once a script was found.
QString panelPath(const QString& scriptDir, const QString& file)
{
    return scriptDir.isEmpty() ? file : scriptDir + QLatin1Char('/') + file;
}

// Hides, shows and focuses a registered panel: the panel it already is,
// brought back to the operator. Panels lie on the control, so it is also
// raised above the others.
void showAgain(QWidget* panel)
{
    panel->hide();
    panel->show();
    panel->raise();
    panel->setFocus();
}

// Deletes `widget` now, or hides it at once and deletes it on the next pass
// of the event loop.
void dispose(QWidget* widget, bool later)
{
    if (!widget)
        return;
    if (later) {
        widget->hide();
        widget->deleteLater();
    } else {
        delete widget;
    }
}

bool hasNotify(const QObject* widget)
{
    return widget && widget->metaObject()->indexOfSignal("notify(QString&)") >= 0;
}

// A "width" or "height" of a popup's size table; a value that is not a
// number is the script's error.
int sizeField(const luaRef& size, const char* key)
{
    const luaRef value = size.get(key);
    if (!value.convertsToNumber())
        throw std::runtime_error(std::string("panelPopup: the size's \"") + key + "\" is not a number");
    return value.toInteger();
}

} // namespace

void scriptor::listenTo(QObject* widget)
{
    if (hasNotify(widget))
        connect(widget, SIGNAL(notify(QString&)), this, SLOT(notify_in(QString&)), Qt::UniqueConnection);
}

QWidget* scriptor::forget(const QString& name)
{
    return d->panels.take(name);
}

bool scriptor::PS(const QString& name, const QString& file, bool show)
{
    if (QWidget* panel = d->panels.value(name)) {
        if (show)
            showAgain(panel);
        return false;
    }

    const QString path = panelPath(d->scriptDir, file);
    PanelCore core;
    QWidget* panel = core.create(path, nullptr, this, nullptr, true, true, d->scaleX, d->scaleY, d->scaleWithCanvas,
                                 d->scaleFontWithCanvas);
    if (!panel) {
        qDebug().noquote() << QStringLiteral("couldn't create panel: ") + path;
        return true;
    }
    if (!show)
        panel->hide();
    if (qstrcmp(panel->metaObject()->className(), "scriptor") == 0)
        listenTo(panel);
    // The panel's own notifications go on to the host.
    if (hasNotify(panel))
        connect(panel, SIGNAL(notify(QString&)), this, SIGNAL(notify(QString&)));
    connect(panel, &QObject::destroyed, this, &scriptor::destroyed);
    for (QWidget* control : core.widgetList())
        listenTo(control);

    d->panels.insert(name, panel);
    if (show)
        panel->show();
    return false;
}

bool scriptor::PanelShow(const char* name, const char* file, luaRef target)
{
    if (PS(velk_fromBytes(name), velk_fromBytes(file), true))
        return true;
    qDebug().noquote() << QStringLiteral("scriptor::PanelShow target: isNil:%1 isString:%2")
                              .arg(target.isNil() ? 1 : 0)
                              .arg(target.isString() ? 1 : 0);
    // Only a string is a target; a number is not turned into one.
    const std::string text = target.isString() ? target.toString() : std::string();
    return !PT(name, text.c_str());
}

bool scriptor::PI(const char* name, const char* file, const char* target)
{
    if (PS(velk_fromBytes(name), velk_fromBytes(file), false))
        return true;
    return !PT(name, target);
}

bool scriptor::PT(const char* name, const char* target)
{
    QWidget* panel = d->panels.value(velk_fromBytes(name));
    if (!panel)
        return true;
    QString command = QStringLiteral("instance=") + velk_fromBytes(target);
    velk_sendCaption(panel, command);
    return false;
}

bool scriptor::PP(const char* name, const char* file, luaRef size)
{
    const QString key = velk_fromBytes(name);
    if (QWidget* panel = d->panels.value(key)) {
        showAgain(panel);
        return false;
    }
    // A bad size is the script's error before anything is built.
    int width = 0, height = 0;
    if (!size.isNil()) {
        width = sizeField(size, "width");
        height = sizeField(size, "height");
    }

    // Popups are never scaled.
    QWidget* panel = nullptr;
    QWidgetList controls;
    const QString panelFile = velk_fromBytes(file);
    if (!panelFile.isEmpty()) {
        PanelCore core;
        panel = core.create(panelPath(d->scriptDir, panelFile), nullptr, this, nullptr, true, true, 1.0, 1.0, false,
                            false);
        controls = core.widgetList();
    } else {
        panel = new velk_client_runtime(this, nullptr, Qt::WindowFlags());
    }
    if (!panel) {
        qDebug().noquote() << QStringLiteral("couldn't create panel: %1").arg(key);
        return true;
    }

    // A popup's own notifications go to the script, not to the host.
    listenTo(panel);
    panel->setMinimumSize(panel->width(), panel->height());
    connect(panel, &QObject::destroyed, this, &scriptor::destroyed);
    for (QWidget* control : std::as_const(controls))
        listenTo(control);
    d->panels.insert(key, panel);
    if (width != 0 && height != 0) {
        panel->setGeometry(velk_panelRect(panel->x(), panel->y(), width, height));
        panel->setMinimumSize(width, height);
    }

    auto* popup = new velk_popup(this, panel);
    d->popups.insert(key, popup);
    connect(popup, &QMenu::aboutToHide, this, &scriptor::aboutToHidePopup);
    connect(popup, &QObject::destroyed, this, &scriptor::destroyedPopup);
    return false;
}

bool scriptor::PR(const char* name)
{
    const QString key = velk_fromBytes(name);
    if (QWidget* popup = d->popups.take(key)) {
        popup->deleteLater();
        forget(key); // the popup takes its panel along
        return true;
    }
    if (QWidget* panel = d->panels.value(key)) {
        panel->hide();
        return false;
    }
    return true;
}

bool scriptor::PD(const char* name)
{
    const QString key = velk_fromBytes(name);
    if (QWidget* popup = d->popups.take(key)) {
        popup->deleteLater();
        forget(key);
        return false;
    }
    if (QWidget* panel = forget(key)) {
        // Later, not now: the script may be answering one of its controls.
        panel->deleteLater();
        return false;
    }
    return true;
}

void scriptor::deletePanels()
{
    // Popups first: each takes its panel along. Whatever is still there
    // afterwards is a plain panel.
    const bool later = d->notifying > 0;
    const QHash<QString, QPointer<QWidget>> popups = std::exchange(d->popups, {});
    QList<QPointer<QWidget>> doomed;
    for (QWidget* panel : std::as_const(d->panels))
        doomed.append(panel);
    d->panels.clear();

    for (const QPointer<QWidget>& popup : popups)
        dispose(popup, later);
    for (const QPointer<QWidget>& panel : std::as_const(doomed))
        dispose(panel, later);
}

void scriptor::destroyed()
{
    const QObject* gone = sender();
    for (auto it = d->panels.begin(); it != d->panels.end();) {
        if (it.value() == gone)
            it = d->panels.erase(it);
        else
            ++it;
    }
}

void scriptor::aboutToHidePopup()
{
    auto* popup = qobject_cast<velk_popup*>(sender());
    if (!popup)
        return;
    popup->deleteLater();
    // A popup that the script did not remove was closed by the operator
    // (Escape, a click outside it): the script hears of it at once, before
    // the click that closed it reaches its target.
    for (auto it = d->popups.cbegin(); it != d->popups.cend(); ++it) {
        if (it.value() == popup) {
            popupClosed(it.key());
            return;
        }
    }
}

void scriptor::popupClosed(const QString& name)
{
    if (!d->buttonCallback)
        return;
    const decodeCaptionString caption("popup=closed");
    const std::string panelText = velk_toStdString(name);
    luaRef table(d->luaState);
    if (!d->buildArguments("ButtonCallback", [&] {
            table = DecodeCaptionStringToLuaTable(caption);
            table.set("id", std::string());
            table.set("panel", panelText);
        }))
        return;
    ++d->notifying;
    d->callBack("ButtonCallback", d->buttonCallback, table);
    --d->notifying;
}

void scriptor::destroyedPopup()
{
    // The popup is no velk_popup any more, and its guard may already read null.
    const QObject* gone = sender();
    for (auto it = d->popups.begin(); it != d->popups.end(); ++it) {
        if (it.value().isNull() || it.value().data() == gone) {
            d->popups.erase(it);
            return;
        }
    }
}

QString scriptor::findpanel(QWidget* widget)
{
    if (!widget)
        return QString();
    for (const QObject* object = widget; object; object = object->parent()) {
        for (auto it = d->panels.cbegin(); it != d->panels.cend(); ++it) {
            if (it.value() == object)
                return it.key();
        }
    }
    qDebug().noquote() << QStringLiteral("Panel not found for in %1 (%2)")
                              .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()));
    return QString();
}

void scriptor::notify_in(QString& text)
{
    if (!d->buttonCallback)
        return;
    QObject* from = sender();
    const QString id = from ? from->objectName() : QString();
    const QByteArray bytes = velk_toBytes(text);
    const decodeCaptionString caption(bytes.constData());
    const std::string idText = velk_toStdString(id);
    const std::string panelText = velk_toStdString(findpanel(qobject_cast<QWidget*>(from)));
    luaRef table(d->luaState);
    if (!d->buildArguments("ButtonCallback", [&] {
            table = DecodeCaptionStringToLuaTable(caption);
            table.set("id", idText);
            table.set("panel", panelText);
        }))
        return;

    // Panels the script deletes meanwhile go on the next pass of the event
    // loop, not under the control that is notifying.
    ++d->notifying;
    d->callBack("ButtonCallback", d->buttonCallback, table);
    --d->notifying;
}
