#include "logQueryText.h"

#include "sqlDriverNames.h"

namespace {
// A text column in code point order, as SQLite's default collation orders
// it, whatever the column's own collation (MariaDB's ignore case and pad
// with spaces, PostgreSQL's follow their locale): the rows a load picks by
// it are then the same on each. Left alone over ODBC, whose database is not
// known.
QString inCodePointOrder(const QString& column, const QString& driverName)
{
    if (isMySqlDriver(driverName))
        return QLatin1String("CAST(CONVERT(") + column + QLatin1String(" USING utf8mb4) AS BINARY)");
    if (isPostgresDriver(driverName))
        return column + QLatin1String(" COLLATE \"C\"");
    return column;
}

// A title that matches none of these, "Date & Time" among them, gives an empty string, which the
// caller takes as sorting by time. Since the title itself is never returned, it cannot reach the
// SQL.
QString orderColumn(const QString& orderBy, bool currentState)
{
    if (orderBy == QLatin1String("Group"))
        return QStringLiteral("log.usergroup");
    if (orderBy == QLatin1String("Device"))
        return QStringLiteral("log.device_name");
    if (orderBy == QLatin1String("Process"))
        return QStringLiteral("log.process_id");
    if (orderBy == QLatin1String("Text"))
        return currentState ? QStringLiteral("log.current_text") : QStringLiteral("log.text");
    if (orderBy == QLatin1String("Level"))
        return currentState ? QStringLiteral("log.current_level") : QStringLiteral("log.level");
    if (orderBy == QLatin1String("State"))
        return currentState ? QStringLiteral("log.current_state") : QStringLiteral("log.state");
    return QString();
}

QString columnList(bool currentState)
{
    return currentState ? QStringLiteral("log.date_time,log.mSec,log.current_level,log.current_state,log.device_name,"
                                         "log.process_id,log.current_text,log.usergroup FROM process_data log ")
                        : QStringLiteral("log.date_time,log.mSec,log.level,log.state,log.device_name,"
                                         "log.process_id,log.text,log.usergroup FROM historical_log log ");
}

// Many entries share a device or a text, and some a moment: without the
// key the database breaks ties as it likes, and a cut at maxShow falls at
// a different place on each.
QString totalOrder(const QString& orderBy, const QString& direction, const logQuerySettings& settings)
{
    const QString column = orderColumn(orderBy, settings.currentState);
    const QString key = settings.currentState ? QStringLiteral("log.process_id") : QStringLiteral("log.id");
    QString order;
    if (!column.isEmpty()) {
        const bool numeric = orderBy == QLatin1String("Level") || orderBy == QLatin1String("State");
        order = (numeric ? column : inCodePointOrder(column, settings.driverName)) + direction + QLatin1String(", ");
    }
    order += QLatin1String("log.date_time") + direction + QLatin1String(", mSec") + direction;
    if (column != key)
        order += QLatin1String(", ") + key + direction;
    return order;
}
}

logQueryDialect logQueryDialectOf(const QString& driverName)
{
    const QString qtDriver = qtDriverName(driverName);
    if (qtDriver == QLatin1String("QODBC"))
        return logQueryDialect::Top;
    if (qtDriver == QLatin1String("QPSQL"))
        return logQueryDialect::Limit;
    return logQueryDialect::OffsetLimit;
}

QString logQueryText(const logQuerySettings& settings, const QString& where)
{
    const QString direction = settings.sortAscending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    const QString order = totalOrder(settings.orderBy, direction, settings);
    const QString rows = QString::number(settings.maxShow);
    const QString columns = columnList(settings.currentState);

    switch (logQueryDialectOf(settings.driverName)) {
    case logQueryDialect::Top:
        return QLatin1String("SELECT top ") + rows + QLatin1Char(' ') + columns + where + QLatin1String(" ORDER BY ")
            + order + QLatin1String(" ;");
    case logQueryDialect::Limit:
        return QLatin1String("SELECT ") + columns + where + QLatin1String(" ORDER BY ") + order
            + QLatin1String(" LIMIT ") + rows + QLatin1Char(';');
    case logQueryDialect::OffsetLimit: break;
    }
    return QLatin1String("SELECT ") + columns + where + QLatin1String(" ORDER BY ") + order + QLatin1String(" LIMIT 0,")
        + rows + QLatin1Char(';');
}

int logQueryNewest(const logQuerySettings& settings)
{
    if (!orderColumn(settings.orderBy, settings.currentState).isEmpty())
        return 0;
    return settings.sortAscending ? settings.maxShow : -settings.maxShow;
}
