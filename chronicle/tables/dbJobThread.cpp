#include "dbJobThread.h"

#include "dbConnection.h"
#include "queryStallWatch.h"
#include "velk_threadCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSqlDatabase>

struct dbJobThread::job
{
    work run;
    std::function<void()> done;
};

namespace {
// A job back from the thread, posted to the receiver.
struct jobDone : QEvent
{
    static Type type()
    {
        static const Type registered = Type(registerEventType());
        return registered;
    }
    explicit jobDone(std::function<void()> run)
        : QEvent(type())
        , done(std::move(run))
    {
    }
    std::function<void()> done;
};
}

// Its posted events go with it: a job that comes back once the owner has
// deleted the thread is never run.
class dbJobThread::receiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        velk_takeOver(event);
        if (event->type() != jobDone::type())
            return QObject::event(event);
        static_cast<jobDone*>(event)->done();
        return true;
    }
};

dbJobThread::dbJobThread(dbConnection* connection)
    : m_connection(connection)
    , m_receiver(std::make_unique<receiver>())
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
        auto* back = new jobDone(std::move(current->done));
        current.reset();
        velk_handOver(back);
        QCoreApplication::postEvent(m_receiver.get(), back);
    }
}
