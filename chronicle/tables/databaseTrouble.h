#pragma once
// What a failed read of the table and form controls says about its
// database, in words for the debug output: a server that does not answer
// (stopped or hung), a database locked by another connection (busy), a
// connection that is gone. Empty when the error is the statement's own.

#include <QString>

class QSqlError;

// `stalled`: a watch cut the work off (queryStallWatch.h). `server` names
// the host or the database file.
QString databaseTrouble(const QSqlError& error, const QString& driver, bool stalled, const QString& server);
