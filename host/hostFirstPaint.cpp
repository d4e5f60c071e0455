/*
 * The first paint and a single-shot timer both lead to run(), which gives up the work on its first
 * call, so that whichever comes second finds nothing to do.
 */
#include "hostFirstPaint.h"

#include <QEvent>

hostFirstPaint::hostFirstPaint(QWidget* window, std::function<void()> work, int fallbackMs, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_work(std::move(work))
{
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &hostFirstPaint::run);
    if (m_window)
        m_window->installEventFilter(this);
    m_fallback.start(fallbackMs);
}

bool hostFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        // Queued: the paint ends first, and the work does not delay it.
        QMetaObject::invokeMethod(this, &hostFirstPaint::run, Qt::QueuedConnection);
    }
    // The window must still handle its paint; true would swallow it.
    return false;
}

void hostFirstPaint::run()
{
    if (!m_work)
        return;
    m_fallback.stop();
    if (m_window)
        m_window->removeEventFilter(this);
    const std::function<void()> work = std::move(m_work);
    // A moved-from function has no specified state, and hasRun() needs it empty.
    m_work = nullptr;
    if (!m_window)
        return;
    work();
}
