#pragma once
// The socket under a MariaDB/MySQL or PostgreSQL connection, found through
// the client library that the toolkit's driver has loaded, so that a query
// whose server no longer answers can be cut off (queryStallWatch.h).

class QSqlDatabase;

// The connection's socket, or -1 when it has none that can be found (SQLite,
// ODBC, a closed connection). Call it on the thread that uses the connection.
int driverSocket(const QSqlDatabase& database);
