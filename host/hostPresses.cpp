/*
 * A repeating timer takes one name per tick from the front of the list and clicks the first
 * visible button found for it in a visible window. A name that finds none is logged and dropped,
 * so the later ones still get their turn.
 */
#include "hostPresses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QWidget>

hostPresses::hostPresses(const QStringList& names, int intervalMs, QObject* parent)
    : QObject(parent)
    , m_names(names)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &hostPresses::pressNext);
}

void hostPresses::start()
{
    if (!m_names.isEmpty())
        m_timer.start();
}

void hostPresses::pressNext()
{
    const QString name = m_names.takeFirst();
    // Stopped before the click, which may open a dialog with its own event loop: a further tick
    // there would take from an empty list.
    if (m_names.isEmpty())
        m_timer.stop();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        auto* button = window->objectName() == name ? qobject_cast<QAbstractButton*>(window)
                                                    : window->findChild<QAbstractButton*>(name);
        if (button && button->isVisible()) {
            qInfo().noquote() << QStringLiteral("velk-panel-host: pressing \"%1\"").arg(name);
            button->click();
            return;
        }
    }
    qInfo().noquote() << QStringLiteral("velk-panel-host: no button \"%1\" to press").arg(name);
}
