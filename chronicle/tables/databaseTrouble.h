#pragma once
// What a failed read or connection attempt of the table and form controls
// says about its database, in words for the debug output: a server that does
// not answer (stopped or hung), one that cannot be reached, a login refused,
// a database locked by another connection (busy), a connection that is gone.
// Empty when the error is the statement's own or says nothing of the kind.

#include <QString>

class QSqlError;

// `stalled`: a watch cut the work off (queryStallWatch.h). `server` names
// the host or the database file.
QString databaseTrouble(const QSqlError& error, const QString& driver, bool stalled, const QString& server);

// The same for the driver's text of a failed connection attempt
// (dbConnection::lastFailureText()).
QString connectionTrouble(const QString& failure, const QString& server);
