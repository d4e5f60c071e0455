/*
 * Runs one SQL statement directly on the SQLite handle of a Qt driver and writes the values into
 * the caller's flat array, row after row. readSqliteRows() goes on until the statement ends,
 * maxRows is reached, abort is set, an unwanted empty text turns up or a step fails. The
 * sqliteRead it returns tells how many rows were stored and whether the statement failed.
 */
#include "sqliteRows.h"

#include <sqlite3.h>

sqlite3* sqliteHandle(const QVariant& driverHandle)
{
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

namespace {
QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    default: {
        // The text is fetched before its length: the first call may convert the value to UTF-8,
        // and the count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

void fail(sqlite3* database, sqliteRead* read)
{
    read->ok = false;
    read->nativeText = QString::fromUtf8(sqlite3_errmsg(database));
    read->nativeCode = sqlite3_errcode(database);
    // As the toolkit's driver words it: the library's text, then its own.
    read->error = read->nativeText + QLatin1String(" Unable to execute statement");
}
}

sqliteRead readSqliteRows(sqlite3* database, const QString& sql, int columns, int maxRows, int textColumn,
                          bool acceptRowsWithoutText, const std::atomic<bool>& abort, QVariant* rows)
{
    sqliteRead read;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        // The error is read from the connection, so this comes before sqlite3_finalize(), a
        // further call that could change it.
        fail(database, &read);
        sqlite3_finalize(statement);
        return read;
    }
    while (read.rows < maxRows && !abort.load()) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            // The rows so far are not the log: the statement failed.
            fail(database, &read);
            break;
        }
        if (!acceptRowsWithoutText && sqlite3_column_bytes(statement, textColumn) == 0) {
            read.stoppedAtEmptyText = true;
            break;
        }
        // The caller's array needs room for maxRows times columns values. With 7 columns, row 3
        // starts at index 21.
        QVariant* row = rows + size_t(read.rows) * size_t(columns);
        for (int column = 0; column < columns; ++column)
            row[column] = columnValue(statement, column);
        ++read.rows;
    }
    sqlite3_finalize(statement);
    return read;
}
