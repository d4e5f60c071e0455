/*
 * Runs a print job at once when no load is on; otherwise queues it and polls until the load ends
 * or the wait runs out.
 */
#include "logPrintAfterLoad.h"

#include <QDebug>

namespace {
constexpr int lookEveryMs = 100;
constexpr int longestWaitMs = 60000;
}

logPrintAfterLoad::logPrintAfterLoad(std::function<bool()> loading, QObject* parent)
    : QObject(parent)
    , m_loading(std::move(loading))
{
    m_poll.setInterval(lookEveryMs);
    connect(&m_poll, &QTimer::timeout, this, &logPrintAfterLoad::look);
}

void logPrintAfterLoad::print(std::function<void()> job)
{
    // While jobs wait, a new one joins them even if the load has just ended, which keeps the
    // order.
    if (m_jobs.empty() && !m_loading()) {
        job();
        return;
    }
    if (m_jobs.empty()) {
        qDebug().noquote() << QStringLiteral("chronicle::printEntries - the list is loading, printing when it has loaded");
        m_looks = 0;
        m_poll.start();
    }
    m_jobs.push_back(std::move(job));
}

void logPrintAfterLoad::look()
{
    ++m_looks;
    // The wait is counted in looks, not clock time: the 600th look gives up waiting.
    if (m_loading() && m_looks * lookEveryMs < longestWaitMs)
        return;
    m_poll.stop();
    // A job may ask for another print; that one waits its own turn.
    std::vector<std::function<void()>> jobs;
    jobs.swap(m_jobs);
    for (const std::function<void()>& job : jobs)
        job();
}
