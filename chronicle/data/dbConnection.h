#pragma once
// The database connection worker of a database control. Each start makes one
// attempt to (re)build the control's named connection, on the main or the
// reserve database, off the GUI thread; the owner polls openDatabase() until
// the connection is open or it gives up.
//
// Threads. Connections are bound to threads in Qt 6. The worker thread
// creates the registry entry and an opener thread of the attempt does the
// blocking open (and, for MariaDB/MySQL, sets the session to standard SQL
// strings). The connection is then handed to the thread that constructed the
// worker (the owner's, normally the GUI thread): it lives there and the owner
// uses it directly. Another thread (the log query thread) borrows it between
// lockDatabase() and unlockDatabase(); the worker replaces the connection only
// under that lock. Handles returned by openDatabase() must be dropped before
// the next start, which removes the old connection.
//
// Teardown never waits for a hanging attempt: terminate() abandons it, so
// wait() returns at once. The abandoned opener finishes on its own, then
// removes its connection; it touches nothing of the worker and holds no lock
// that a surviving user needs.

#include "IDatabaseMessage.h"
#include "dbConnectionSettings.h"

#include <QMutex>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class dbConnection : public QThread
{
    Q_OBJECT
public:
    dbConnection(bool allowReserve, const QString& namePrefix, IDatabaseMessage* sink);
    ~dbConnection() override;

    // One attempt with the settings as they are now. Does nothing while an
    // attempt runs or after terminate(). Hides QThread::start on purpose.
    void start();
    // Abandons the attempt in progress; for teardown only, the worker makes
    // no further attempt. Hides QThread::terminate on purpose: killing a
    // thread could leave a lock held.
    void terminate();

    // The connection if it exists and is open, else an invalid handle.
    QSqlDatabase openDatabase() const;
    QString currentDatabaseName() const;
    QString currentHostName() const;
    QString lastErrorText();
    void lockDatabase();
    void unlockDatabase();

    // The driver of the latest attempt, as configured (legacy names kept).
    QString driverName() const;
    QString connectionName() const { return m_connectionName; }
    bool usingReserve() const { return m_usingReserve.load(); }

    // The Qt 6 driver behind a configured name: "QODBC3", "QMYSQL3" and
    // "QPSQL7" are the Qt 3 names of "QODBC", "QMYSQL" and "QPSQL".
    static QString qtDriverName(const QString& driver);

    dbConnectionSettings mainSettings;
    dbConnectionSettings reserveSettings;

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
    std::unique_ptr<QSemaphore> m_accessLock;
    std::atomic<bool> m_usingReserve{false};
    std::atomic<bool> m_terminated{false};

    // Guards the members below, which the worker, the owner and the query
    // thread share.
    mutable QMutex m_stateLock;
    QSqlDatabase m_database;
    QString m_driverName;
    std::shared_ptr<pendingOpen> m_pending;
    dbConnectionSettings m_attemptMain;
    dbConnectionSettings m_attemptReserve;
};
