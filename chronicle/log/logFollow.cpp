/*
 * Turns what the operator does to the log list into a timed pause, a hold or a resumption of
 * following, and keeps the notice in step. Presses and keys go through pauseOrHold, scrolling
 * through scrolled, and each acts on the control only by way of m_calls. The control reports back
 * through arrived, which counts entries, and resumed, which clears the hold and the count.
 */
#include "logFollow.h"

#include "velk_threadCheck.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

logFollow::logFollow(QTreeWidget* view, calls calls)
    : QObject(view)
    , m_view(view)
    , m_calls(std::move(calls))
    , m_notice(new QLabel(view))
{
    m_notice->setObjectName(QStringLiteral("followNotice"));
    m_notice->setAutoFillBackground(true);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: black; border: 1px solid #b09000;"
                                           " padding: 2px 6px; }"));
    m_notice->hide();
    view->installEventFilter(this);
    // actionTriggered comes after the slider position has moved but before value() follows, which
    // is why scrolled tests sliderPosition() while the other callers test value().
    connect(view->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &logFollow::scrolled);
}

bool logFollow::isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool logFollow::atNewestEnd() const
{
    return atNewestEnd(m_view->verticalScrollBar()->value());
}

bool logFollow::atNewestEnd(int position) const
{
    const QScrollBar* bar = m_view->verticalScrollBar();
    // With a range of 0 to 40 and the newest last, 40 is the newest end and 39 is not; with the
    // newest on top only 0 is. A list too short to scroll has equal limits and is at its newest
    // end either way.
    return m_calls.newestLast() ? position >= bar->maximum() : position <= bar->minimum();
}

void logFollow::pressed()
{
    pauseOrHold(atNewestEnd() || !m_calls.autoMode());
}

void logFollow::keyHandled(int key)
{
    const int toNewest = m_calls.newestLast() ? Qt::Key_End : Qt::Key_Home;
    // The key to the newest end resumes from anywhere. Another key resumes only if it ends a hold
    // by reaching that end; at the end without a hold it starts a timed pause. m_held is cleared
    // in resumed, not here.
    if (key == toNewest || (m_held && atNewestEnd())) {
        m_calls.resume();
        return;
    }
    pauseOrHold(atNewestEnd());
}

// At the newest end following pauses for its time; anywhere else it holds
// until the operator comes back.
void logFollow::pauseOrHold(bool timed)
{
    m_held = !timed;
    if (timed)
        m_calls.pauseTimed();
    else
        m_calls.hold();
    // Comes after the call above, because notice() asks following() and gives no text while the
    // control still follows.
    show();
}

// The wheel or the scroll bar: the slider stands where the action put it.
void logFollow::scrolled(int action)
{
    if (action == QAbstractSlider::SliderNoAction || !m_calls.autoMode())
        return;
    if (atNewestEnd(m_view->verticalScrollBar()->sliderPosition())) {
        // Scrolling at the newest end while already following changes nothing.
        if (!m_calls.following())
            m_calls.resume();
        return;
    }
    m_held = true;
    m_calls.hold();
    show();
}

void logFollow::arrived()
{
    if (m_calls.following())
        return;
    ++m_waiting;
    show();
}

void logFollow::resumed()
{
    m_held = false;
    m_waiting = 0;
    m_notice->hide();
}

QString logFollow::notice() const
{
    if (m_calls.following() || !m_calls.autoMode())
        return QString();
    const QString end = m_calls.newestLast() ? QStringLiteral("End") : QStringLiteral("Home");
    if (m_waiting == 0)
        return tr("Following paused - %1 follows the newest entries").arg(end);
    if (m_waiting == 1)
        return tr("Following paused: 1 new entry - %1 follows the newest entries").arg(end);
    return tr("Following paused: %1 new entries - %2 follows the newest entries").arg(m_waiting).arg(end);
}

void logFollow::show()
{
    const QString text = notice();
    if (text.isEmpty()) {
        m_notice->hide();
        return;
    }
    m_notice->setText(text);
    m_notice->adjustSize();
    place();
    // The label is a sibling of the viewport under the view, so it must be raised to lie over the
    // entries.
    m_notice->show();
    m_notice->raise();
}

// Over the lower edge of the entries (the upper when the newest are on top),
// on the right.
void logFollow::place()
{
    const QRect area = m_view->viewport()->geometry();
    // In a 300 by 200 viewport at the origin, a 180 by 24 notice goes to x = 299 - 180 - 4 = 115
    // and, with the newest last, y = 199 - 24 - 4 = 171. One as wide as the viewport would get x =
    // -5, which qMax below brings back to 0.
    const QSize size = m_notice->sizeHint().boundedTo(area.size());
    const int x = area.right() - size.width() - 4;
    const int y = m_calls.newestLast() ? area.bottom() - size.height() - 4 : area.top() + 4;
    m_notice->setGeometry(QRect(QPoint(qMax(area.left(), x), qMax(area.top(), y)), size));
}

bool logFollow::eventFilter(QObject* watched, QEvent* event)
{
    // The list's events include those its worker threads post, handed over
    // as themselves (velk_threadCheck.h); this filter reads them first.
    velk_takeOver(event);
    if (watched == m_view && event->type() == QEvent::Resize && m_notice->isVisible())
        place();
    return false;
}
