#pragma once
// A log database for the filter cases: both log tables with the same rows,
// on any connection, and the rows that a filter selects there and in memory.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class logFilter;

struct logRow
{
    int id;
    QDateTime dateTime;
    int level;
    int state;
    QString device;
    QString process;
    QString group;
    QString text;
    int msec = 0;
};

// Rows around the bound 2024-03-07 10:00:00 and around today, with devices,
// groups and texts that hold quotes, backslashes, "%", "_", "*" and "[", that
// differ only in letter case or trailing spaces, and that hold Cyrillic and
// accented letters.
QList<logRow> sampleLogRows();

// The rows a latin1 table can hold (no Cyrillic ones).
QList<logRow> latin1Rows(const QList<logRow>& rows);

// Drops and creates historical_log and process_data, each with an id column
// besides the eight log columns, and fills both with rows. On MariaDB the
// tables get mysqlCharset when one is given, else the server's default.
bool createLogTables(QSqlDatabase database, const QList<logRow>& rows, QString* error,
                     const QString& mysqlCharset = QString());

// The ids the filter's condition, in the form for the connection's driver,
// selects from one table; false when the statement fails.
bool selectedIds(QSqlDatabase database, const logFilter& filter, bool historical, QSet<int>* ids, QString* error);

// The ids of rows that the in-memory test passes.
QSet<int> matchingIds(const logFilter& filter, const QList<logRow>& rows);

// Commands that build the filters of the agreement table, one list per filter.
QList<QStringList> filterTable();
