#pragma once
// The log database a log driver writes: the history of every entry and the
// current state of each process, in an SQLite file, with the indexes that
// the log control's queries use (newest first; newest first of one level;
// newest first, tested by level, state and device on the index alone).
//
// One object per thread: the connection belongs to the thread that opened it.

#include "logEntry.h"

#include <QList>
#include <QString>
#include <memory>

class logDatabase
{
public:
    // `name` names the connection; it must be unique in the process.
    explicit logDatabase(const QString& name);
    ~logDatabase();
    logDatabase(const logDatabase&) = delete;
    logDatabase& operator=(const logDatabase&) = delete;

    // Opens the file; with `create` it is made with both tables when it is
    // missing, else a missing file is an error. False with lastError() set.
    bool open(const QString& file, bool create);
    void close();
    bool isOpen() const;

    // One entry: a row of the history, and the process's current state.
    bool write(const logEntry& entry);
    // Many, in one transaction.
    bool write(const QList<logEntry>& entries);
    // Adds the trigram index of the history's texts (historical_log_text,
    // kept in step by triggers) when the file lacks it, filled from the rows
    // there; loads filtered by text narrow by it. Costs room and writing time.
    // Beside it, historical_log_text_order says whether the history's row ids
    // follow its dates and times (added to an index that lacks it too).
    bool addTextIndex();
    // Refreshes the statistics the query planner chooses indexes by.
    bool analyze();

    QString lastError() const { return m_lastError; }

    // Whether `file` is a log database that holds entries.
    static bool holdsEntries(const QString& file);

private:
    bool createTables();
    bool exec(const QString& statement);
    bool insert(const logEntry& entry);

    struct statements;

    QString m_name;
    QString m_lastError;
    std::unique_ptr<statements> m_statements; // prepared once per opening
};
