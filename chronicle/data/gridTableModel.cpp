/*
 * Writes each cell edit at once and undoes it when the database reports an error.
 */
#include "gridTableModel.h"

#include "keyOrder.h"

#include <QSqlIndex>

gridTableModel::gridTableModel(QObject* parent, const QSqlDatabase& database)
    : QSqlTableModel(parent, database)
{
    setEditStrategy(QSqlTableModel::OnFieldChange);
}

bool gridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (QSqlTableModel::setData(index, value, role))
        return true;
    // Copied before revertAll(), so the signal carries the write's own error; without one, nothing
    // is undone.
    const QSqlError error = lastError();
    if (error.isValid()) {
        revertAll();
        emit writeFailed(error);
    }
    return false;
}

QString gridTableModel::orderByClause() const
{
    return keyOrderClause(database(), primaryKey());
}
