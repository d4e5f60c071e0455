#pragma once
// One edited cell of a table grid written to its table: the row is found by
// its primary key (by every field when the table has none), as the grid read
// it, and the field is set to the new value; the values are bound.

#include <QSqlError>
#include <QVariant>
#include <QVector>

class QSqlDatabase;
struct tableContents;

// Sets field `column` of the row that held `row` to `value`; the error of a
// statement that failed, else none. Any thread, on a connection it may use.
QSqlError writeTableCell(const QSqlDatabase& database, const tableContents& table, const QVector<QVariant>& row,
                         int column, const QVariant& value);
