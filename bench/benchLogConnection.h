#pragma once
// The log control's connection worker opened on a SQLite log for a benchmark,
// as a control opens its main database; the benchmark is skipped where the
// log cannot be opened.

#include "dbConnection.h"

#include <QString>
#include <benchmark/benchmark.h>

inline bool benchConnectLog(dbConnection& connection, const QString& file, benchmark::State& state)
{
    connection.mainSettings = dbConnectionSettings{true, QStringLiteral("QSQLITE"), file, {}, {}, {}};
    connection.start();
    connection.wait();
    if (file.isEmpty() || !connection.openDatabase().isValid()) {
        state.SkipWithError("no connection to the log");
        return false;
    }
    return true;
}
