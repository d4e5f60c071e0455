/*
 * Builds the sort clause for a table's rows from its primary key, quoting each field through the
 * driver; without a key or a driver it is empty.
 */
#include "keyOrder.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlIndex>
#include <QStringList>

QString keyOrderClause(const QSqlDatabase& database, const QSqlIndex& key)
{
    const QSqlDriver* driver = database.driver();
    if (key.isEmpty() || !driver)
        return QString();
    QStringList fields;
    for (int i = 0; i < key.count(); ++i)
        fields.append(driver->escapeIdentifier(key.fieldName(i), QSqlDriver::FieldName));
    return QLatin1String("ORDER BY ") + fields.join(QLatin1String(", "));
}
