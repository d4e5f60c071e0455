#pragma once
// Holds back the log control's prints while its list is loading, so that a
// print asked for just after the control was set up (a panel's button
// pressed at once) prints the loaded entries rather than the progress
// entries of the load. A print waits at most a minute; then it prints what
// the list holds.

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class logPrintAfterLoad : public QObject
{
    Q_OBJECT
public:
    // `loading` tells whether a load is on its way; asked on this thread.
    logPrintAfterLoad(std::function<bool()> loading, QObject* parent = nullptr);

    // Prints now, or once the load has ended; prints keep their order.
    void print(std::function<void()> job);
    bool waiting() const { return !m_jobs.empty(); }

private:
    void look();

    std::function<bool()> m_loading;
    std::vector<std::function<void()>> m_jobs;
    QTimer m_poll;
    int m_looks = 0;
};
