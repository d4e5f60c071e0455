/*
 * Loads the records of one table through a prepared statement: the filter's placeholders get their
 * values in select(), and the rows follow the key order from orderByClause().
 */
#include "formTableModel.h"

#include "keyOrder.h"

#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>

formTableModel::formTableModel(QObject* parent, const QSqlDatabase& database)
    : QSqlTableModel(parent, database)
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

void formTableModel::setBoundFilter(const QString& condition, const QVariantList& values)
{
    setFilter(condition);
    m_values = values;
}

// The base class would run the statement with its placeholders unfilled, so select() is replaced.
// Too few or too many values make the query fail.
bool formTableModel::select()
{
    const QString statement = selectStatement();
    if (statement.isEmpty())
        return false;
    QSqlQuery query(database());
    if (query.prepare(statement)) {
        for (const QVariant& value : m_values)
            query.addBindValue(value);
        query.exec();
    }
    // Takes the rows, or the error of a query that did not run.
    QSqlQueryModel::setQuery(std::move(query));
    return !lastError().isValid();
}

QString formTableModel::orderByClause() const
{
    return keyOrderClause(database(), primaryKey());
}
