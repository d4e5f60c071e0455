#pragma once
// The query thread of a log control: runs one log query on the control's
// connection and copies up to maxRows rows of the eight log columns into a
// buffer allocated once with the thread.
//
// SQLite logs are read straight from the SQLite library (sqliteRows.h),
// every other database through the toolkit's query.
//
// Threads. One thread, started by the constructor, runs the first query and
// then waits for each next one: a load does not pay for starting a thread.
// "Running" below means a run asked for and not yet ended. run() borrows the
// connection between lockDatabase() and unlockDatabase() for the whole of
// executing and reading, and keeps no query or handle on it afterwards, so
// the connection worker may replace the connection between runs. A failed
// query is passed to the worker's queryFailed() before the lock goes, so a
// connection that is gone is opened again at the next reload. The GUI thread
// reads the buffer only while no run is in progress. newQuery() never waits
// for the database: a run in progress is asked to stop, and the new text is
// run after it, in the same run as far as isRunning() tells. The owner
// destroys the thread by requestAbort(), wait() and delete; the destructor
// ends the thread.

#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class IDatabaseMessage;
class QSqlDatabase;
class dbConnection;

class chronicle_getData
{
public:
    enum { bufferRows = 2000, columnCount = 8 };

    // Starts the thread and its first run at once. maxRows is kept for
    // every later query.
    chronicle_getData(const QString& query, dbConnection* connection, int maxRows, IDatabaseMessage* owner,
                      bool acceptRowsWithoutText);
    ~chronicle_getData();
    chronicle_getData(const chronicle_getData&) = delete;
    chronicle_getData& operator=(const chronicle_getData&) = delete;

    // How the last run ended: rows read (perhaps none), a failure, or the
    // database busy (an SQLite log locked by a writer); only while not running.
    enum outcome { Read, Failed, Busy };
    outcome lastOutcome() const { return m_outcome.load(); }

    // GUI thread: runs again with a new text, after a run in progress,
    // which it asks to stop; returns at once.
    void newQuery(const QString& query);
    void requestAbort() { m_abortRequested.store(true); }

    // A run is in progress; wait() returns when it has ended.
    bool isRunning() const;
    void wait();

    int readCount() const { return m_rowCount.load(); }
    // Column c of the log columns in row r (date_time, mSec, level, state,
    // device_name, process_id, text, usergroup); only while not running.
    const QVariant& rowValue(int row, int column) const { return m_rows[size_t(row) * columnCount + size_t(column)]; }
    // The text of the run asked for last.
    QString queryText() const;

private:
    // The thread's body: each run asked for, until the destructor.
    void serve();
    void run();
    // Through the toolkit's query; the rows it read.
    int readQuery(const QSqlDatabase& database, QString* failure);

    std::vector<QVariant> m_rows;
    QString m_queryText;
    dbConnection* const m_connection;
    const int m_maxRows;
    std::atomic<int> m_rowCount{0};
    std::atomic<bool> m_abortRequested{false};
    const bool m_acceptRowsWithoutText;
    IDatabaseMessage* const m_owner;

    std::atomic<outcome> m_outcome{Read};

    // Guards the flags and the texts; `changed` tells of each change.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_runAsked = false; // a run that has not ended
    bool m_ending = false;   // the destructor ends the thread
    // A text asked for while a run was in progress, run after it.
    bool m_pendingAsked = false;
    QString m_pendingQuery;
    std::thread m_thread;
};
