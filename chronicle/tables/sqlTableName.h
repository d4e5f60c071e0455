#pragma once
// A table name from panel text ("Table=") is looked up among the tables and
// views of the connection before any statement names it, so that the text
// can only choose a table, never add SQL of its own.

#include <QString>

class QSqlDatabase;

// The name of the table or view `requested` as the database lists it: the
// same name, or else the first one that differs only in letter case. Null
// when the database has no such table.
QString existingTableName(const QSqlDatabase& database, const QString& requested);
