#pragma once
// A log database for the filter cases: both log tables with the same rows,
// on any connection, and the rows that a filter selects there and in memory.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

// Rows that share their device, text and moment with each other (and with
// some of sampleLogRows()), each with a process of its own, from id firstId
// on: only the entry's id orders them.
QList<logRow> tiedLogRows(int firstId);

// Drops and creates historical_log and process_data, each with an id column
// besides the eight log columns, and fills both with rows. On MariaDB the
// tables get mysqlCharset when one is given, else the server's default.
// Dates are text, or on a server timestamps when timestampDates is set.
bool createLogTables(QSqlDatabase database, const QList<logRow>& rows, QString* error,
                     const QString& mysqlCharset = QString(), bool timestampDates = false);

// The ids the filter's condition, in the form for the connection's driver,
// selects from one table; false when the statement fails.
bool selectedIds(QSqlDatabase database, const logFilter& filter, bool historical, QSet<int>* ids, QString* error);

// The ids of rows that the in-memory test passes.
QSet<int> matchingIds(const logFilter& filter, const QList<logRow>& rows);

// Commands that build the filters of the agreement table, one list per filter.
QList<QStringList> filterTable();

// The log control's orders ("OrderBy=" values).
QStringList logOrders();

// The history rows of a load as the log control queries them, in the
// connection's dialect, one line for each ("date|mSec|level|state|device|
// process|text|group"); false when the statement fails.
bool loadedRows(QSqlDatabase database, const logFilter& filter, const QString& orderBy, bool ascending, int maxShow,
                QStringList* loaded, QString* error);

// The same load worked out from the rows: the filter's in-memory test, the
// order's column in code point order, then date, milliseconds and id.
QStringList expectedLoad(const logFilter& filter, const QList<logRow>& rows, const QString& orderBy, bool ascending,
                         int maxShow);

// Loads of the history with every order, both directions, a few filters and
// a row limit that cuts through tied rows, each compared with
// expectedLoad(): one line for each load that differs or fails; none when
// the database agrees.
QStringList loadDisagreements(QSqlDatabase database, const QList<logRow>& rows);
