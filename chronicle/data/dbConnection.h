#pragma once
// The database connection worker of a database control. Each start makes one
// attempt to (re)build the control's named connection, on the main or the
// reserve database, off the GUI thread; the owner polls openDatabase() until
// the connection is open or it gives up.
//
// Threads. Connections are bound to threads in Qt 6. The worker thread
// creates the registry entry and an opener thread of the attempt does the
// blocking open (and, for MariaDB/MySQL and PostgreSQL, sets the session to
// standard SQL strings). The connection is then handed to the thread that constructed the
// worker (the owner's, normally the GUI thread): it lives there and the owner
// uses it directly. Another thread (the log query thread) borrows it between
// lockDatabase() and unlockDatabase().
//
// Replacing the connection. start() is called on the owner's thread. Before
// it begins an attempt it withdraws the current connection: from then on
// openDatabase() never hands that one out again. If it had opened, whether
// or not it still reads as open (a driver may report its connection closed
// once the server has gone, while models and queries of it live on), start()
// then emits connectionAboutToBeReplaced(), there and then on the owner's
// thread. Connected slots drop every model, query and QSqlDatabase copy of
// it before they return; they must not call start() or delete the worker.
// Only after that, and only under the access lock, does the worker
// thread remove the old connection from the registry, so a borrower that
// holds the lock finishes first. A borrower therefore keeps the lock from
// creating a query until it has read its rows and destroyed the query, and
// keeps no query or handle past unlockDatabase(). The owner then polls
// openDatabase() for the new connection as for the first one.
//
// Broken connections. A connection that fails in use may stay "open" to Qt.
// Whoever ran the failed query passes its error to queryFailed(): when it
// means that the connection is gone, openDatabase() answers no connection
// from then on, so the owner's next start opens it again, on the same
// database, failing over to the reserve as for any failed open. A refused
// statement (a constraint violation) leaves the connection as it is. A borrower
// calls it before unlockDatabase(), the owner's thread before its next
// start().
//
// Time-outs. Every server driver gets the connect and read time-outs of its
// settings, so neither an attempt nor a query on a silent server hangs for
// good.
//
// Teardown never waits for a hanging attempt, nor for the access lock:
// terminate() abandons both, so wait() returns at once. The abandoned opener
// finishes on its own, then removes its connection; it touches nothing of
// the worker and holds no lock that a surviving user needs. The owner still
// stops its borrowers, and drops its models and queries, before it deletes
// the worker: deleting it closes and removes the connection it holds.
// run() ends with velk_handOver(this) and the destructor takes over after
// wait(), so that the thread checks see the worker's thread end before the
// worker goes (velk_threadCheck.h); everything else it shares is under
// m_stateLock or atomic.

#include "IDatabaseMessage.h"
#include "dbConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

class QSqlError;
class dbAccessLock;

class dbConnection : public QThread
{
    Q_OBJECT
public:
    dbConnection(bool allowReserve, const QString& namePrefix, IDatabaseMessage* sink);
    ~dbConnection() override;

    // One attempt with the settings as they are now; withdraws the current
    // connection first (see above). Does nothing while an attempt runs or
    // after terminate(). Hides QThread::start on purpose.
    void start();
    // Abandons the attempt in progress; for teardown only, the worker makes
    // no further attempt. Hides QThread::terminate on purpose: killing a
    // thread could leave a lock held.
    void terminate();

    // The connection if it exists, is open and was not found broken, else
    // an invalid handle. Never a connection that is being replaced.
    QSqlDatabase openDatabase() const;
    QString currentDatabaseName() const;
    QString currentHostName() const;
    QString lastErrorText();
    // The driver's text of the latest failed attempt, passwords masked;
    // empty when the latest attempt opened. Any thread.
    QString lastFailureText() const;
    void lockDatabase();
    void unlockDatabase();

    // A query on the connection from openDatabase() failed with `error`.
    // True when that means the connection is gone; it is then marked broken
    // and written to the debug output. Any thread (see above for when).
    bool queryFailed(const QSqlError& error);

    // Whether the server of the current connection answers a connection of
    // its own within the connect time-out: a stalled query's server is
    // stopped or hung when it does not (queryStallWatch.h). Blocks; any
    // thread but the owner's.
    bool serverAnswers() const;
    // The server of the current connection did not answer: the connection
    // counts as broken, and the next attempt goes to the reserve, when it may,
    // without waiting for the silent server again. Any thread.
    void serverNotAnswering();
    // The host of the current connection, as its attempt had it. Any thread.
    QString hostInUse() const;

    // The driver of the latest attempt, as configured (legacy names kept).
    QString driverName() const;
    // The trigram index of the log's texts that the latest SQLite connection
    // found in its file (sqliteLogTextIndex()), else empty.
    QString logTextIndex() const;
    QString connectionName() const { return m_connectionName; }
    bool usingReserve() const { return m_usingReserve.load(); }

    // The Qt 6 driver behind a configured name: "QODBC3", "QMYSQL3" and
    // "QPSQL7" are the Qt 3 names of "QODBC", "QMYSQL" and "QPSQL".
    static QString qtDriverName(const QString& driver);

    dbConnectionSettings mainSettings;
    dbConnectionSettings reserveSettings;

signals:
    // Emitted by start() on the owner's thread when the connection that
    // openDatabase() could hand out is about to be removed: drop everything
    // that uses it before returning.
    void connectionAboutToBeReplaced();

protected:
    void run() override;

private:
    struct pendingOpen;

    bool connectWith(const dbConnectionSettings& settings);
    void reportFailure(const QString& text, const dbConnectionSettings& settings);

    const bool m_allowReserve;
    const QString m_connectionName;
    IDatabaseMessage* const m_messageSink;
    QThread* const m_ownerThread;
    std::unique_ptr<dbAccessLock> m_accessLock;
    std::atomic<bool> m_usingReserve{false};
    std::atomic<bool> m_terminated{false};

    // Guards the members below, which the worker, the owner and the query
    // thread share. A standard mutex, which the thread checks see (Qt's own
    // locks are invisible to them).
    mutable std::mutex m_stateLock;
    QSqlDatabase m_database;
    bool m_opened = false; // m_database opened, so openDatabase() may have handed it out
    bool m_broken = false;
    QString m_driverName;
    QString m_textIndex;
    QString m_lastFailure;
    std::shared_ptr<pendingOpen> m_pending;
    dbConnectionSettings m_attemptMain;
    dbConnectionSettings m_attemptReserve;
};
