/*
 * Builds the text of one SELECT over the log, without running it. The sort title is mapped to a
 * real column of the chosen table, the fixed column list brings its FROM clause along, and the
 * caller's condition goes between that and ORDER BY.
 */
#include "logQueryText.h"

namespace {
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

// Both lists hold the same eight values in the same order, so rows can be read by position
// whichever table they come from. The space at the end separates the list from the condition.
QString columnList(bool currentState)
{
    return currentState ? QStringLiteral("log.date_time,log.mSec,log.current_level,log.current_state,log.device_name,"
                                         "log.process_id,log.current_text,log.usergroup FROM process_data log ")
                        : QStringLiteral("log.date_time,log.mSec,log.level,log.state,log.device_name,"
                                         "log.process_id,log.text,log.usergroup FROM historical_log log ");
}
}

QString logQueryText(const logQuerySettings& settings, const QString& where)
{
    const QString direction = settings.sortAscending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    const QString column = orderColumn(settings.orderBy, settings.currentState);
    // The milliseconds order rows that share one date_time. The default settings give
    // "log.date_time desc, mSec desc"; "Level" with currentState gives "log.current_level desc".
    const QString order = column.isEmpty()
        ? QLatin1String("log.date_time") + direction + QLatin1String(", mSec") + direction
        : column + direction;
    const QString rows = QString::number(settings.maxShow);

    if (settings.driverName == QLatin1String("QODBC3") || settings.driverName == QLatin1String("QODBC"))
        return QLatin1String("SELECT top ") + rows + QLatin1Char(' ') + columnList(settings.currentState) + where
            + QLatin1String(" ORDER BY ") + order + QLatin1String(" ;");
    return QLatin1String("SELECT ") + columnList(settings.currentState) + where + QLatin1String(" ORDER BY ") + order
        + QLatin1String(" LIMIT 0,") + rows + QLatin1Char(';');
}
