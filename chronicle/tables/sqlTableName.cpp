/*
 * Resolves a requested table name against the connection's tables and views, preferring an exact
 * match over one that differs in letter case.
 */
#include "sqlTableName.h"

#include <QSqlDatabase>
#include <QStringList>

QString existingTableName(const QSqlDatabase& database, const QString& requested)
{
    if (requested.isEmpty())
        return QString();
    const QStringList tables = database.tables(QSql::Tables) + database.tables(QSql::Views);
    if (tables.contains(requested))
        return requested;
    for (const QString& table : tables) {
        if (table.compare(requested, Qt::CaseInsensitive) == 0)
            return table;
    }
    return QString();
}
