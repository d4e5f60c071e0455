#pragma once
// What the log library does with the SQLite library itself: the reading of
// SQLite logs (sqliteRows.h), the lower() of SQLite connections and the text
// index (sqliteLower.h). They live in a library of their own
// (libchronicle_sqlite.so), which the log library opens when an SQLite
// connection first needs it (sqliteLibrary.h), so that a panel loads SQLite
// only once it opens an SQLite database, and then through the toolkit's
// driver, which uses the same library.

#include "sqliteRows.h"

class QSqlDatabase;

struct chronicle_sqliteFunctions
{
    sqlite3* (*handle)(const QVariant& driverHandle);
    sqliteRead (*readRows)(sqlite3* database, const QString& sql, int columns, int maxRows, int textColumn,
                           bool acceptRowsWithoutText, const std::atomic<bool>& abort, QVariant* rows);
    bool (*registerLower)(const QSqlDatabase& database);
    QString (*logTextIndex)(const QSqlDatabase& database);
};

extern "C" {
typedef const chronicle_sqliteFunctions* (*chronicle_sqliteFunction)();
const chronicle_sqliteFunctions* chronicle_sqlite();
}

#define CHRONICLE_SQLITE_LIBRARY "libchronicle_sqlite.so"
