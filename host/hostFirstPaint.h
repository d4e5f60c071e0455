#pragma once
// Runs work once a window has painted for the first time, so that what the
// panel does not need in order to appear (the embedded facility's drivers)
// waits until the operator sees it. The work runs in the event-loop pass
// after that paint, once; a window that has not painted within `fallbackMs`
// (one that is never exposed) runs it then. Nothing runs after this object
// or the window has gone.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class hostFirstPaint : public QObject
{
    Q_OBJECT

public:
    hostFirstPaint(QWidget* window, std::function<void()> work, int fallbackMs, QObject* parent = nullptr);

    bool hasRun() const { return !m_work; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    QTimer m_fallback;
};
