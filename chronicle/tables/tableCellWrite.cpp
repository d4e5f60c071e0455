/*
 * Writes one changed cell with a prepared UPDATE whose WHERE clause is made from the row's earlier
 * values. The row has to list its values in the order of the table's fields, because both are
 * addressed by the same index.
 */
#include "tableCellWrite.h"

#include "tableContents.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

QSqlError writeTableCell(const QSqlDatabase& database, const tableContents& table, const QVector<QVariant>& row,
                         int column, const QVariant& value)
{
    const QSqlDriver* driver = database.driver();
    if (!database.isOpen() || !driver)
        return QSqlError(QStringLiteral("No open connection"), QString(), QSqlError::ConnectionError);
    const auto field = [driver](const QString& name) { return driver->escapeIdentifier(name, QSqlDriver::FieldName); };

    QList<int> identifying;
    for (int i = 0; i < table.key.count(); ++i)
        identifying.append(table.fields.indexOf(table.key.fieldName(i)));
    // indexOf() gives -1 for a key field absent from the record; a partial key could match several
    // rows, so all fields are compared instead.
    if (identifying.isEmpty() || identifying.contains(-1)) {
        identifying.clear();
        for (int i = 0; i < table.fields.count(); ++i)
            identifying.append(i);
    }
    QStringList where;
    QVariantList whereValues;
    for (int i : identifying) {
        const QVariant& old = row.value(i);
        // In SQL "= NULL" is never true, so a null needs IS NULL and takes no placeholder.
        if (old.isNull()) {
            where.append(field(table.fields.fieldName(i)) + QLatin1String(" IS NULL"));
        } else {
            where.append(field(table.fields.fieldName(i)) + QLatin1String(" = ?"));
            whereValues.append(old);
        }
    }
    const QString statement = QLatin1String("UPDATE ") + driver->escapeIdentifier(table.table, QSqlDriver::TableName)
        + QLatin1String(" SET ") + field(table.fields.fieldName(column)) + QLatin1String(" = ? WHERE ")
        + where.join(QLatin1String(" AND "));
    QSqlQuery query(database);
    if (!query.prepare(statement))
        return query.lastError();
    // Placeholders are filled by position: the new value for SET first, then the WHERE values in
    // order.
    query.addBindValue(value);
    for (const QVariant& old : whereValues)
        query.addBindValue(old);
    if (!query.exec())
        return query.lastError();
    return QSqlError();
}
