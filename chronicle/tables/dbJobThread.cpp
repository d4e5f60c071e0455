#include "dbJobThread.h"

#include "dbConnection.h"
#include "queryStallWatch.h"
#include "velk_threadCheck.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

struct dbJobThread::job
{
    work run;
    std::function<void()> done;
};

dbJobThread::dbJobThread(dbConnection* connection, QObject* owner)
    : m_connection(connection)
    , m_owner(owner)
{
    m_thread = std::thread([this] { serve(); });
}

dbJobThread::~dbJobThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void dbJobThread::post(work run, std::function<void()> done)
{
    auto next = std::make_shared<job>();
    next->run = std::move(run);
    // The count goes down on the owner's thread, when the job is back.
    ++m_outstanding;
    next->done = [this, done = std::move(done)] {
        --m_outstanding;
        done();
    };
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(next));
    }
    m_changed.notify_all();
}

void dbJobThread::serve()
{
    for (;;) {
        std::shared_ptr<job> current;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return m_ending || !m_jobs.empty(); });
            if (m_ending)
                return;
            current = m_jobs.front();
            m_jobs.pop_front();
        }
        m_connection->lockDatabase();
        {
            const QSqlDatabase database = m_connection->openDatabase();
            queryStallWatch watch(database, m_connection);
            current->run(database, watch);
        } // the handle and the watch go before the lock is let go
        m_connection->unlockDatabase();
        // Dropped with the owner: a queued call to a deleted object never runs.
        velk_handOver(current.get());
        QMetaObject::invokeMethod(
            m_owner,
            [current] {
                velk_takeOver(current.get());
                current->done();
            },
            Qt::QueuedConnection);
    }
}
