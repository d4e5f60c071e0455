#pragma once
// What the log library knows about the SQL drivers behind the names that
// settings give.

#include <QString>

class QSqlError;

// The Qt 6 driver behind a configured name: "QODBC3", "QMYSQL3" and "QPSQL7"
// are the Qt 3 names of "QODBC", "QMYSQL" and "QPSQL"; others stay as given.
QString qtDriverName(const QString& driver);

// MariaDB or MySQL, under any of their names ("QMARIADB", "QMYSQL",
// "QMYSQL3").
bool isMySqlDriver(const QString& driver);

// PostgreSQL, under either of its names ("QPSQL", "QPSQL7").
bool isPostgresDriver(const QString& driver);

// The connect options that give a driver its time-outs, in seconds; 0
// leaves the driver's own. MariaDB/MySQL take both (the read time-out is
// also the write time-out); PostgreSQL takes the connect time-out only
// (libpq has no read time-out; it waits 2 s at least); ODBC takes them as
// login and connection time-outs, which the ODBC driver may or may not
// honour. Empty for drivers without any (SQLite).
QString timeoutOptions(const QString& driver, int connectTimeout, int readTimeout);

// Whether a failed statement broke one of its table's constraints (a
// duplicate key, a missing reference, a null or check refused): the
// statement's fault, on every driver, whatever error type the driver gives
// it (SQLite's reports such a step as a connection error).
bool isConstraintViolation(const QSqlError& error, const QString& driver);

// Whether a failed query's error means that its connection is gone (lost,
// closed or killed by the server, the server shut down), so that only a new
// connection helps. Never for a constraint violation.
bool meansConnectionLost(const QSqlError& error, const QString& driver);
