#pragma once
// What the table and the form controls share between their caption commands
// and their database: the connection worker and its retry cycle
// (dbConnection.h, dbConnectionCycle.h), the database thread that reads and
// writes on the connection (dbJobThread.h), and the debug lines that say
// what went wrong. `who` begins each of its lines
// ("velk_data_Table::updateData()", "velk_data_form::updateConfig()").
//
// Owned by its control, on the GUI thread; the control's timers drive the
// cycle. Results come back to the control's thread through posted events,
// never once the control is gone. Teardown: the database thread, then the
// connection worker (tearDownConnection()).

#include "dbConnectionCycle.h"
#include "tableContents.h"

#include <QString>
#include <functional>
#include <memory>

class dbConnection;
class dbJobThread;

class tableSource
{
public:
    explicit tableSource(const char* who);
    ~tableSource();
    tableSource(const tableSource&) = delete;
    tableSource& operator=(const tableSource&) = delete;

    dbConnection& connection() { return *m_connection; }
    const dbConnection& connection() const { return *m_connection; }
    dbConnectionCycle& cycle() { return m_cycle; }

    // Reads `table` on the database thread; `done` gets what came back on
    // the owner's thread, after the debug lines: "<who> - Can't find table
    // T in database D" for a table that is not there, "<who> - Can't read
    // table T, error 'E'" for a failure, and a line that says what is wrong
    // with the database when that is what failed (databaseTrouble.h).
    void read(const QString& table, tableCondition narrow, std::function<void(const tableContents&)> done);

    // Reads asked for so far come back to nobody, and say nothing: what
    // they read no longer counts. Only the latest read asked for counts too.
    void dropReads() { ++m_reads; }

    // Writes one cell (tableCellWrite.h) on the database thread; `done` gets
    // the statement's error (none when written) on the owner's thread.
    void writeCell(const tableContents& table, const QVector<QVariant>& row, int column, const QVariant& value,
                   std::function<void(const QSqlError&)> done);

    // The cycle's poll step (dbConnectionCycle::pollStep()): Ready when
    // the connection is open and was made with the settings as they are now;
    // Retry when the control's start step is to run again (not open yet, or
    // opened with settings from before a change); GaveUp once the cycle gave
    // up, after the debug lines: `giveUpPrefix` and the connection's error
    // text, then what is wrong with the database, when the latest attempt's
    // failure says it (databaseTrouble.h).
    enum pollOutcome { Ready, Retry, GaveUp };
    pollOutcome poll(const QString& giveUpPrefix);

    // A read or write asked for has not come back yet.
    bool busy() const;

private:
    // The debug line for a failure that the database's state explains.
    void sayTrouble(const QString& prefix, const QSqlError& error, bool stalled) const;
    // The host of the connection, or the file of an SQLite database.
    QString server() const;

    const QString m_who;
    int m_reads = 0; // reads asked for, or dropped; the latest counts
    std::unique_ptr<dbConnection> m_connection;
    dbConnectionCycle m_cycle;
    std::unique_ptr<dbJobThread> m_jobs;
};
