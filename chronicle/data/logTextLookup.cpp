/*
 * Builds an SQLite condition that unites a limited and a complete lookup per text entry; the order
 * table decides, as the query runs, whether the complete ones yield rows.
 */
#include "logTextLookup.h"

#include "filterEntry.h"

QString textIndexOrderTable(const QString& index)
{
    return index + QLatin1String("_order");
}

QString textIndexNewestCondition(const QString& idColumn, const QString& index, const QStringList& entries,
                                 const QString& conditions, int newest)
{
    if (newest == 0 || entries.isEmpty())
        return QString();
    QStringList patterns;
    for (const QString& entry : entries) {
        const QString pattern = textIndexPattern(entry);
        // One entry without a pattern drops the whole condition, or rows that only this entry
        // selects would be lost.
        if (pattern.isEmpty())
            return QString();
        patterns.append(sqlStringLiteral(pattern));
    }
    const QString direction = newest > 0 ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // Widened before negating, since -2147483648 has no positive int.
    const QString limit = QString::number(newest > 0 ? qint64(newest) : -qint64(newest));
    // Every candidate, only where the row ids do not follow time: otherwise
    // the row id bound lets the index answer at once with nothing.
    const QString allWhenUnordered = QLatin1String(" AND rowid<=CASE WHEN (SELECT MIN(follows_time) FROM ")
        + textIndexOrderTable(index) + QLatin1String(") THEN -1 ELSE 9223372036854775807 END");
    QStringList selects;
    // Each entry gets the full limit: newest 500 with two entries gives up to 1000 ids, the top
    // 500 by row id among them. SQLite takes ORDER BY and LIMIT in a UNION member only inside a
    // subquery.
    for (const QString& pattern : patterns) {
        selects.append(QLatin1String("SELECT id FROM (SELECT c.id AS id FROM ") + index
                       + QLatin1String(" t JOIN historical_log c ON c.id=t.rowid WHERE t.text LIKE ") + pattern
                       + (conditions.isEmpty() ? QString() : QLatin1String(" AND ") + conditions)
                       + QLatin1String(" ORDER BY t.rowid") + direction + QLatin1String(" LIMIT ") + limit
                       + QLatin1Char(')'));
    }
    // An empty order table makes MIN null, which also takes the ELSE branch.
    for (const QString& pattern : patterns)
        selects.append(QLatin1String("SELECT rowid FROM ") + index + QLatin1String(" WHERE text LIKE ") + pattern
                       + allWhenUnordered);
    return idColumn + QLatin1String(" IN (") + selects.join(QLatin1String(" UNION ")) + QLatin1Char(')');
}
