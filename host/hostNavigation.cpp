/*
 * Turns the texts of the navigation device into panel windows. The comms thread puts each text in
 * a queue, and serveRequests empties that queue on this object's thread and lets serve() raise the
 * window already open for the request or make a new one. Windows are looked up by key in one
 * container and kept in order of opening in another, both through pointers that turn null when a
 * window is deleted.
 */
#include "hostNavigation.h"

#include "PanelCore.h"
#include "velk_captionTarget.h"
#include "velk_codes.h"
#include "velk_text.h"

#include <QDebug>
#include <QWidget>

hostNavigation::hostNavigation(int workstation, QObject* parent)
    : QObject(parent)
    , m_shim(velk_shim_loader::csiShim())
    , m_workstation(workstation)
{
}

hostNavigation::~hostNavigation()
{
    if (m_started) {
        // Unregistered before the claim is dropped: otherwise cccGpiRevertive would see it go off
        // and switch it on again.
        m_shim->unreg(this, 0, 0);
        if (m_claiming)
            m_shim->gpiSwitch(NavigationDevice, m_workstation, false, false);
    }
    // A window closed earlier has left a null pointer here, and deleting null does nothing.
    for (const QPointer<QWidget>& window : std::as_const(m_order))
        delete window.data();
}

void hostNavigation::start()
{
    if (m_started)
        return;
    m_started = true;
    // An index the device does not have is refused with a line, and claimed by nobody.
    m_claiming = m_shim->reg(this, NavigationDevice, m_workstation, m_workstation, 0);
    if (m_claiming)
        m_shim->gpiSwitch(NavigationDevice, m_workstation, true, false);
}

QWidgetList hostNavigation::windows() const
{
    QWidgetList open;
    for (const QPointer<QWidget>& window : m_order) {
        if (window)
            open.append(window);
    }
    return open;
}

void hostNavigation::cccInfoRevertive(int device, int index, const char* text)
{
    if (device != NavigationDevice || index != m_workstation)
        return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        // Only the request that finds the queue empty posts a call. Three that arrive before this
        // object's thread gets to them cost one call, which takes all three.
        first = m_requests.empty();
        m_requests.emplace_back(text ? text : "");
    }
    if (first)
        QMetaObject::invokeMethod(this, "serveRequests", Qt::QueuedConnection); // made inside Qt
}

void hostNavigation::serveRequests()
{
    std::vector<std::string> requests;
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        // Swapped out so that the lock is not held while windows are made, and the comms thread
        // need not wait for them.
        requests.swap(m_requests);
    }
    for (const std::string& request : requests)
        serve(velk_fromBytes(request));
}

void hostNavigation::cccGpiRevertive(int device, int index, bool state)
{
    // The claim again; unreg in the destructor ends these calls first.
    if (m_claiming && device == NavigationDevice && index == m_workstation && !state)
        m_shim->gpiSwitch(NavigationDevice, m_workstation, true, false);
}

void hostNavigation::serve(const QString& text)
{
    const velk_navigationRequest request = velk_navigationRequestFor(text);
    if (request.panel.isEmpty()) {
        qInfo().noquote() << request.problem;
        return;
    }
    // The kind is part of the key, so one instance can have an adjust and an execute window open
    // together.
    const QString key = QString::number(request.kind) + QLatin1Char(' ') + request.instance;
    // The entry of a closed window gives null here, so the panel is made anew and the insert below
    // replaces the entry.
    if (QWidget* open = m_windows.value(key)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }

    PanelCore core;
    QWidget* window = core.create(request.panel, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false);
    if (!window) {
        qInfo().noquote() << QStringLiteral("navigation: cannot open panel \"%1\" for \"%2\"")
                                  .arg(request.panel, request.instance);
        return;
    }
    m_order.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
    // Closing must delete the window, not just hide it, or the pointers to it would never turn
    // null and windows() would go on listing it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("%1 - %2")
                               .arg(request.instance, request.kind == velk_navigationRequest::Adjust
                                                          ? QStringLiteral("adjust")
                                                          : QStringLiteral("execute")));
    m_windows.insert(key, window);
    m_order.append(window);
    // Sent before the caption and the show, so a directly connected listener knows the controls by
    // then.
    emit opened(window, core.widgetList());

    QString target = QStringLiteral("instance=") + request.instance;
    velk_sendCaption(window, target);
    window->show();
    qInfo().noquote() << QStringLiteral("navigation: opened \"%1\" for \"%2\"").arg(request.panel, request.instance);
}
