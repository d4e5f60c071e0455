#pragma once
// Reads a log query's rows straight from the SQLite library when the log
// database is SQLite's: the toolkit's SQLite driver turns every text into
// UTF-16 inside the library and caches each row, which more than doubles
// the cost of a load. The values come out as the driver gives them: texts
// as QString, numbers as 64-bit integers, NULL as an invalid value.
//
// The buffer is filled in place: a value that already holds a number gets the
// new number, a string that nobody else holds gets the new text in its own
// room, and a text that repeats down a column is decoded once per read and
// shared. A string that someone kept (an entry of the list) is never written
// to; its value gets a new string.
//
// The caller holds the connection (the connection worker's lock) for the
// whole call; the handle is the driver's own.

#include <QString>
#include <QVariant>
#include <atomic>

struct sqlite3;

struct sqliteRead
{
    int rows = 0;      // rows copied
    bool ok = true;    // false: the statement failed, `error` says why
    QString error;      // as the toolkit's driver words it
    QString nativeText; // the library's own text and code
    int nativeCode = 0;
    bool stoppedAtEmptyText = false;
};

// The SQLite handle behind an open QSQLITE connection's driver handle, or null.
sqlite3* sqliteHandle(const QVariant& driverHandle);

// Steps `sql` and copies up to maxRows rows of `columns` values each into
// `rows` (row-major). Unless acceptRowsWithoutText, a row whose column
// `textColumn` is empty ends the reading. `abort` is read before each row.
sqliteRead readSqliteRows(sqlite3* database, const QString& sql, int columns, int maxRows, int textColumn,
                          bool acceptRowsWithoutText, const std::atomic<bool>& abort, QVariant* rows);
