#pragma once
// The log control's loading: filling the list from the log database through
// a chain of single-shot timers, so that the GUI thread never waits for the
// database. reload makes sure the connection is open, update hands the query
// to the query thread, poll polls it and turns its rows into entries, each a
// step of its own timer (the control's ReloadLog, updateData and getLogData).
//
// Threads. Everything here runs on the GUI thread; the connection worker and
// the query thread (dbConnection.h, chronicle_getData.h) tell the control
// what they have to say through its databaseMessage.

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class QTimer;
class chronicle;
class chroniclePrivate;
class chronicle_getData;
class dbConnection;
class dbConnectionCycle;
class logLbi;

class logLoading
{
public:
    // The connection to the control's main and reserve databases, and the
    // three timers, children of the control, each starting its step.
    explicit logLoading(chronicle& control);
    // Stops the query thread and waits for it; the connection is torn down
    // without waiting (dbConnection.h).
    ~logLoading();

    void reload();
    void update();
    void poll();
    // Whether either database is enabled.
    bool enabled() const;
    // A load is on its way: a reload, a connection attempt or a query.
    bool running() const;
    // Loads again shortly, from the start.
    void restart();

    // A progress entry of the loading chain: now, state OK, device "Database".
    void addStatus(int level, const QString& text);
    // The entry is leaving the list.
    void forget(const logLbi* entry);
    // The list was emptied.
    void cleared();

    std::unique_ptr<dbConnection> connection;
    // The connection attempts of the current cycle (its attemptCount).
    std::unique_ptr<dbConnectionCycle> connectionCycle;
    std::unique_ptr<chronicle_getData> queryThread; // made by the first load, reused after
    QTimer* const reloadTimer;
    QTimer* const updateDataTimer;
    QTimer* const getLogDataTimer;
    QSet<logLbi*> statusItems;  // the loading chain's progress entries
    QSet<logLbi*> messageItems; // the databases' messages; they stay until the next reload

private:
    // A load that found the database locked: the list stays, the load is
    // tried again after busyRetryMs.
    void keepListWhileBusy();
    static constexpr int busyRetryMs = 2000;
    // A query that has not ended after this long is waiting for its
    // database, and the first entry says so.
    static constexpr int waitingForDatabaseMs = 3000;

    chronicle& m_control;
    chroniclePrivate* const d; // the control's state
    // Only while update decides; a handle must never outlive the next
    // connection attempt, which replaces the connection.
    QSqlDatabase m_database;
    QSet<logLbi*> m_replacedByLoad; // entries the running load's rows replace
    QElapsedTimer m_queryClock;     // since the running load's query was handed over
};
