/*
 * Probes the database server from a thread of its own while a query runs, and cuts the query's
 * socket once the server stops answering. The constructor starts the thread only when there is a
 * socket to cut; the destructor sets m_ended, wakes the wait and joins. m_lock guards both flags.
 */
#include "queryStallWatch.h"

#include "dbConnection.h"
#include "driverSocket.h"

#include <QDebug>
#include <QSqlDatabase>

#include <chrono>
#include <sys/socket.h>

queryStallWatch::queryStallWatch(const QSqlDatabase& database, dbConnection* connection)
    : m_connection(connection)
    , m_socket(connection ? driverSocket(database) : -1)
{
    if (m_socket >= 0)
        m_thread = std::thread([this] { watch(); });
}

queryStallWatch::~queryStallWatch()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool queryStallWatch::stalled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stalled;
}

void queryStallWatch::watch()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (m_changed.wait_for(guard, std::chrono::milliseconds(probeAfterMs), [this] { return m_ended; }))
            return;
        // The probe can last as long as the connect time-out, so it runs unlocked; otherwise
        // stalled() would block on it. The work may end meanwhile, hence the second look at
        // m_ended.
        guard.unlock();
        const bool answers = m_connection->serverAnswers();
        guard.lock();
        if (m_ended)
            return;
        if (!answers)
            break;
    }
    // Still under the lock: the borrower has not let the connection go, so
    // the socket is still the connection's.
    ::shutdown(m_socket, SHUT_RDWR);
    m_stalled = true;
    guard.unlock();
    qDebug().noquote() << QLatin1String("dbConnection - The database server ") + m_connection->hostInUse()
            + QLatin1String(" is not answering (stopped or hung); the query on ") + m_connection->connectionName()
            + QLatin1String(" is cut off");
    m_connection->serverNotAnswering();
}
