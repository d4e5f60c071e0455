#pragma once
// The ORDER BY clause of a table control's rows: every field of the table's
// primary key, in the key's order, so that the rows come in the same order on
// every database and after every edit (a server returns an unordered table
// in whatever order it finds its rows).

#include <QString>

class QSqlDatabase;
class QSqlIndex;

// "ORDER BY <field>, ..." with each field quoted for `database`'s driver;
// empty when the table has no primary key.
QString keyOrderClause(const QSqlDatabase& database, const QSqlIndex& key);
