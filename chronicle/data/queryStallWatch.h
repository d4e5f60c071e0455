#pragma once
// A watch over the database work a thread does on a borrowed server
// connection. A stopped or hung server (one that accepts but never answers)
// would keep a query waiting for the driver's read time-out, tens of
// seconds. So once the work has run for a while the watch asks the server,
// on a connection of its own, whether it answers within the connect
// time-out (dbConnection::serverAnswers()); while it does, the work is only
// slow and goes on. When it does not, the watch cuts the connection's socket
// (shutdown, which the driver sees at once as a lost connection), tells the
// worker to make its next attempt elsewhere (dbConnection::serverNotAnswering())
// and says so in stalled().
//
// The borrowing thread makes the watch after it has the connection and ends
// it before it lets the connection go; the watch never touches the socket
// after that. SQLite and ODBC connections are not watched (no socket).

#include <condition_variable>
#include <mutex>
#include <thread>

class QSqlDatabase;
class dbConnection;

class queryStallWatch
{
public:
    queryStallWatch(const QSqlDatabase& database, dbConnection* connection);
    // Waits for a probe in progress, which the connect time-out bounds.
    ~queryStallWatch();
    queryStallWatch(const queryStallWatch&) = delete;
    queryStallWatch& operator=(const queryStallWatch&) = delete;

    // The server did not answer and the work was cut off.
    bool stalled() const;

    // How long the work runs before the server is asked, and between two asks.
    static constexpr int probeAfterMs = 2000;

private:
    void watch();

    dbConnection* const m_connection;
    const int m_socket;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_stalled = false;
    std::thread m_thread;
};
