#pragma once
// The SQL of one log load. The table is read in the opposite direction to
// the list's order, so that the default ascending list gets the newest
// `maxShow` rows. Every order is total: after its own column come the date,
// the milliseconds and the entry's key (the history's id, the current
// state's process), so a load picks the same rows on every database and in
// every run. The row limit follows the driver's dialect (logQueryDialect()).

#include <QString>

struct logQuerySettings
{
    QString driverName;       // the driver of the latest connection attempt
    bool currentState = false; // process_data instead of historical_log
    QString orderBy;          // a column title, or "Date & Time"
    bool sortAscending = true;
    int maxShow = 500;
};

// How a database limits the rows of a load: "QODBC3" and "QODBC" speak
// "SELECT top n", PostgreSQL ("QPSQL", "QPSQL7") "LIMIT n", every other
// driver "LIMIT 0,n".
enum class logQueryDialect { Top, Limit, OffsetLimit };
logQueryDialect logQueryDialectOf(const QString& driverName);

// `where` is the filter's condition for the same table, beginning with "WHERE ".
QString logQueryText(const logQuerySettings& settings, const QString& where);

// How many rows the query reads by date and time: maxShow of the newest for
// the default ascending list, of the oldest (negative) for a descending one;
// 0 when it orders by another column.
int logQueryNewest(const logQuerySettings& settings);
