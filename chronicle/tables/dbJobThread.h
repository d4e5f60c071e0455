#pragma once
// The database thread of a table or form control: it runs the control's
// reads and writes on the control's connection, one job at a time in the
// order they were asked for, so that the GUI thread never waits for a
// database. Each job's `work` runs on the thread with the connection
// borrowed (between lockDatabase() and unlockDatabase(), an invalid handle
// when none is open); its `done` then runs on the owner's thread through a
// posted event, and never once the owner is gone.
//
// A job on a server connection is watched (queryStallWatch.h): a server that
// stops answering cuts the job short within the connect time-out and a few
// seconds, rather than the read time-out.
//
// The owner (one control) creates it on the GUI thread and deletes it before
// its connection worker: the destructor drops the jobs not begun and waits
// for the one running (a stalled one is cut short by its watch).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSqlDatabase;
class dbConnection;
class queryStallWatch;

class dbJobThread
{
public:
    // On the owner's thread, which runs every `done`.
    explicit dbJobThread(dbConnection* connection);
    ~dbJobThread();
    dbJobThread(const dbJobThread&) = delete;
    dbJobThread& operator=(const dbJobThread&) = delete;

    // `watch` tells the work whether its server stopped answering.
    using work = std::function<void(const QSqlDatabase& database, const queryStallWatch& watch)>;
    void post(work job, std::function<void()> done);

    // A job asked for has not come back to the owner yet.
    bool busy() const { return m_outstanding > 0; }

private:
    struct job;
    class receiver;
    void serve();

    dbConnection* const m_connection;
    // Lives on the owner's thread and runs each `done` from its events.
    std::unique_ptr<receiver> m_receiver;
    int m_outstanding = 0; // owner's thread only

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<job>> m_jobs;
    bool m_ending = false;
    std::thread m_thread;
};
