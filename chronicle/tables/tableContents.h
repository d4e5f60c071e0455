#pragma once
// One table's records as the table and form controls show them, read on a
// control's database thread (dbJobThread.h) into plain values, so that what
// the GUI thread shows uses no connection. The table's name is looked up
// among the database's tables first (sqlTableName.h), the records come in
// the order of the primary key (keyOrder.h), and a condition on them binds
// its values, never writes them into the statement.
//
// A table that cannot be listed is told apart from one that is not there:
// the database is asked a statement of its own first, whose error says why.

#include <QList>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class QSqlDatabase;
class QSqlDriver;

struct tableContents
{
    enum outcome { Read, NoSuchTable, Refused, Failed };
    outcome result = Failed;
    QString table; // as the database names it
    QSqlRecord fields;
    QSqlIndex key;
    QList<QVector<QVariant>> rows;
    QSqlError error;  // Failed: why
    QString refusal;  // Refused: why the condition was refused
};

// Gives the condition (with one "?" for each of `values`) that narrows the
// records, given the table's fields; false, and `why`, when it refuses.
using tableCondition = std::function<bool(const QSqlRecord& fields, const QSqlDriver* driver, QString* condition,
                                          QVariantList* values, QString* why)>;

// The records of `requested` on `database` (an invalid handle: a failure),
// narrowed by `narrow` when given. Any thread, on a connection it may use.
tableContents readTableContents(const QSqlDatabase& database, const QString& requested, const tableCondition& narrow);
