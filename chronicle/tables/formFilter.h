#pragma once
// The condition a database form narrows its records by ("Filter.Set"). It
// comes from panel text (the log control sends device_name='<name>', with
// every quote of the name doubled), so it is never handed to the database
// as SQL. Only this shape is taken:
//
//     column = value [AND column = value ...]
//
// where a column is a plain name (letters, digits, "_"; not starting with a
// digit) of the form's own table, a value is an SQL string literal in single
// quotes (a quote inside doubled) or a decimal number, and AND is in any
// letter case. Anything else (another operator, OR, parentheses, a second
// statement, a comment, a sub-query, a column the table does not have) is
// refused as a whole. What is taken is rebuilt as the table's own column
// names, quoted by the driver, compared with bound values: no text of the
// command ever becomes SQL.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QSqlDriver;
class QSqlRecord;

struct formFilterTerm
{
    QString column; // as written in the condition
    QVariant value; // a text, or a number as qlonglong or double
};

// Splits a condition into its terms. An empty (or all blank) text has no
// terms and is taken. False, with *why saying what was wrong, when the text
// has any other shape.
bool parseFormFilter(const QString& text, QList<formFilterTerm>* terms, QString* why);

// The WHERE condition for the terms on a table with `record`'s fields:
// "<column> = ?" joined by " AND ", the columns as the table names them and
// quoted by `driver`, with the values to bind in order. A column is found
// regardless of letter case, as SQL finds it. False, with *why, when the
// table has no such column.
bool formFilterCondition(const QList<formFilterTerm>& terms, const QSqlRecord& record, const QSqlDriver* driver,
                         QString* condition, QVariantList* values, QString* why);
