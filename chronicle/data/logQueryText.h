#pragma once
// The SQL of one log load. The table is read in the opposite direction to
// the list's order, so that the default ascending list gets the newest
// `maxShow` rows; "QODBC3" and "QODBC" speak TOP, every other driver LIMIT.

#include <QString>

struct logQuerySettings
{
    QString driverName;       // the driver of the latest connection attempt
    bool currentState = false; // process_data instead of historical_log
    QString orderBy;          // a column title, or "Date & Time"
    bool sortAscending = true;
    int maxShow = 500;
};

// `where` is the filter's condition for the same table, beginning with "WHERE ".
QString logQueryText(const logQuerySettings& settings, const QString& where);
