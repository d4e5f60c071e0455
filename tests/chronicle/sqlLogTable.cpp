/*
 * Checks log filters by doing the same work twice, once in a database and once in memory, and
 * comparing the results. Sample rows are written by createLogTables into a historical and a
 * current table; selectedIds then runs a filter's SQL while matchingIds asks the same filter about
 * each row. A second pair, loadedRows and expectedLoad, also compares sorting and the row limit,
 * line by line, and loadDisagreements runs that pair over many settings. The rows handed to the
 * in-memory side must be the ones the tables were filled with, or the two sides differ for no
 * fault of the filter.
 */
#include "sqlLogTable.h"

#include "logFilter.h"
#include "logQueryText.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

// Rows chosen for the edge cases of filterTable: time bounds, wildcards, quoting, letter case and
// scripts. Levels run from 0 to 5 and states from -1 to 7, so values at and beyond the ends of the
// named choices occur too.
QList<logRow> sampleLogRows()
{
    const QDateTime bound(QDate(2024, 3, 7), QTime(10, 0, 0));
    const QDate today = QDate::currentDate();
    QList<logRow> rows;
    // Counted up before use, so the rows get ids 1, 2, 3 and on in the order of the calls. Adding
    // a row in the middle shifts the ids after it.
    int id = 0;
    const auto add = [&](const QDateTime& when, int level, int state, const QString& device, const QString& process,
                         const QString& group, const QString& text) {
        rows.append({++id, when, level, state, device, process, group, text});
    };
    // 36001 seconds are ten hours and one second, so this row falls on 2024-03-06 23:59:59, the
    // last second before the day used as a bound. The next ones lie on midnight, on 10:00:00
    // exactly and one second later, which tells inclusive from exclusive comparison.
    add(bound.addSecs(-36001), 1, 0, "RTR_MAIN", "proc1", "ops", "Link down");
    add(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 0)), 2, 1, "RTR_STUDIO_A", "proc_2", "eng", "link up");
    // GPI_1 and GPIX1 belong together: in an SQL LIKE pattern an unescaped underscore stands for
    // one character, so a pattern GPI_1 would fit both.
    add(bound, 3, 2, "GPI_1", "proc%3", "ops", "Power 50%");
    add(bound.addSecs(1), 4, 3, "GPIX1", "proc1", "", "it's fine");
    add(QDateTime(QDate(2024, 3, 8), QTime(0, 0, 0)), 5, 4, "O'Brien", "proc2", "eng", "path C:\\temp\\");
    add(QDateTime(QDate(2024, 3, 8), QTime(23, 59, 59)), 1, 5, "back\\slash", "procX", "ops", "a\\'b");
    // A value ending in a backslash matters on MySQL, where by default the backslash escapes the
    // quote that should close the literal. SQLite takes it as an ordinary character.
    add(bound.addDays(-1), 2, 6, "end\\", "proc1", "night shift", "quote ' inside");
    add(bound.addDays(-2), 3, -1, "quote\\'mix", "proc2", "ops", "x' OR '1'='1");
    add(bound.addDays(2), 4, 7, "A;B", "proc1", "eng", "semi;colon");
    add(bound.addDays(3), 5, 0, "Router*1", "proc_2", "ops", "star");
    // Star and brackets are special in glob patterns and regular expressions but not in LIKE.
    // RouterX1 is the row that must tell a literal star from a wildcard.
    add(bound.addDays(4), 1, 1, "RouterX1", "proc1", "ops", "no star");
    add(bound.addDays(5), 2, 2, "Router[1]", "proc2", "eng", "bracket");
    add(bound.addDays(6), 0, 3, "UMD%1", "proc1", "ops", "percent device");
    // The DaysBack filters count from the current day, so these rows are placed relative to it.
    // They sit at midnight three days ago, at the last second of yesterday and at the first of
    // today, with one row outside on either side.
    add(QDateTime(today.addDays(-4), QTime(12, 0, 0)), 3, 0, "RTR_MAIN", "proc1", "ops", "four days ago");
    add(QDateTime(today.addDays(-3), QTime(0, 0, 0)), 4, 1, "RTR_MAIN", "proc2", "eng", "three days ago");
    add(QDateTime(today.addDays(-1), QTime(23, 59, 59)), 5, 0, "RTR_STUDIO_A", "proc1", "ops", "yesterday");
    add(QDateTime(today, QTime(0, 0, 0)), 2, 1, "RTR_STUDIO_A", "proc1", "ops", "today");
    add(QDateTime(today.addDays(1), QTime(8, 0, 0)), 3, 1, "GPI_1", "proc1", "ops", "tomorrow");
    add(bound.addSecs(7200), 1, 0, "\\", "\\", "\\", "\\");
    add(bound.addSecs(7300), 2, 0, "'", "'", "''", "\\\\'");
    add(bound.addSecs(7400), 3, 1, "x\\' OR 1=1 --", "p", "g", "-- comment");
    // The same names in other letter case, then with trailing and leading spaces. Database
    // collations may treat such values as equal, so they show whether the SQL and the in-memory
    // match follow the same rule.
    add(bound.addSecs(600), 2, 0, "rtr_main", "PROC1", "OPS", "LINK DOWN");
    add(bound.addSecs(700), 4, 1, "Rtr_Main", "Proc1", "Ops", "Link Down");
    add(bound.addSecs(800), 1, 0, "RTR-MAIN", "proc1", "ops", "studio down");
    add(bound.addSecs(900), 2, 1, "rtr-main ", "proc1", "ops  ", "studio up ");
    add(bound.addSecs(1000), 3, 0, "rtr-main", "proc2", " ops", "Störung im Studio");
    // Cyrillic in mixed, upper and lower case; case folding limited to ASCII would leave these
    // apart.
    add(bound.addSecs(1100), 4, 1, "Студия", "proc1", "Смена", "Студия не отвечает");
    add(bound.addSecs(1200), 5, 0, "СТУДИЯ", "proc2", "смена", "СТУДИЯ НЕ ОТВЕЧАЕТ");
    add(bound.addSecs(1300), 1, 1, "студия 2", "proc1", "ops", "студия");
    // Accented letters next to plain ones, such as café and cafe: a collation that ignores accents
    // would join them.
    add(bound.addSecs(1400), 2, 0, "stöpsel", "proc1", "eng", "Stöpsel gezogen");
    add(bound.addSecs(1500), 3, 1, "STÖRUNG", "proc2", "ENG", "STÖRUNG");
    add(bound.addSecs(1600), 4, 0, "store", "proc1", "eng", "store");
    add(bound.addSecs(1700), 5, 1, "Café", "proc1", "café", "Café open");
    add(bound.addSecs(1800), 1, 0, "CAFÉ", "proc2", "CAFÉ", "CAFÉ OPEN");
    add(bound.addSecs(1900), 2, 1, "cafe", "proc1", "cafe", "cafe open");
    // The capital form of ß is usually written SS, so these two differ in length and a comparison
    // letter by letter does not join them.
    add(bound.addSecs(2000), 3, 0, "Straße", "proc1", "ops", "Straße");
    add(bound.addSecs(2100), 4, 1, "STRASSE", "proc2", "ops", "STRASSE");
    return rows;
}

// Keeps the rows whose four text fields fit into Latin-1, for tables whose character set can hold
// no more. Of sampleLogRows it drops the three Cyrillic rows, ids 27 to 29; ö, é and ß lie below
// 0x100 and stay. Ids are not renumbered.
QList<logRow> latin1Rows(const QList<logRow>& rows)
{
    const auto latin1 = [](const QString& text) {
        for (const QChar c : text)
            if (c.unicode() > 0xff)
                return false;
        return true;
    };
    QList<logRow> kept;
    for (const logRow& row : rows)
        if (latin1(row.device) && latin1(row.process) && latin1(row.group) && latin1(row.text))
            kept.append(row);
    return kept;
}

// Twelve rows that share time, device, group and text, so that an order by one of these is settled
// by the id alone. The ids run from firstId to firstId + 11 and must be free in the table, as id
// is its primary key; next to the 37 sample rows, 38 is the first that fits.
QList<logRow> tiedLogRows(int firstId)
{
    QList<logRow> rows;
    const QDateTime moment(QDate(2024, 3, 7), QTime(10, 0, 0));
    // Levels alternate between 1 and 2. The two-digit number keeps the text order of the processes
    // equal to the id order: tie_02 sorts before tie_10, where tie_2 would not.
    for (int i = 0; i < 12; ++i)
        rows.append({firstId + i, moment, 1 + i % 2, 0, "RTR_MAIN", QString("tie_%1").arg(i, 2, 10, QChar('0')), "ops",
                     "Link down"});
    return rows;
}

// Drops and recreates both log tables and fills them with the same rows. The first statement that
// fails ends it with its text in error, and whatever ran before stays in the database. The charset
// counts only for the MySQL drivers, timestampDates only for the others.
bool createLogTables(QSqlDatabase database, const QList<logRow>& rows, QString* error, const QString& mysqlCharset,
                     bool timestampDates)
{
    QSqlQuery query(database);
    const bool mysql = database.driverName() == QLatin1String("QMYSQL") || database.driverName() == QLatin1String("QMARIADB");
    const QString textType = mysql ? QStringLiteral("VARCHAR(200)") : QStringLiteral("TEXT");
    const QString dateType = mysql ? QStringLiteral("DATETIME")
        : timestampDates         ? QStringLiteral("TIMESTAMP")
                                 : QStringLiteral("TEXT");
    for (const bool historical : {true, false}) {
        const QString table = historical ? QStringLiteral("historical_log") : QStringLiteral("process_data");
        // The current table names three columns differently: level, state and text become
        // current_level, current_state and current_text. The other columns are alike in both
        // tables.
        const QString prefix = historical ? QString() : QStringLiteral("current_");
        const QStringList statements = {
            "DROP TABLE IF EXISTS " + table,
            "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, date_time " + dateType + ", mSec INTEGER, "
                + prefix + "level INTEGER, " + prefix + "state INTEGER, device_name " + textType
                + ", process_id " + textType + ", " + prefix + "text " + textType + ", usergroup " + textType + ")"
                + (mysql && !mysqlCharset.isEmpty() ? " DEFAULT CHARSET=" + mysqlCharset : QString()),
        };
        for (const QString& statement : statements) {
            if (!query.exec(statement)) {
                *error = statement + ": " + query.lastError().text();
                return false;
            }
        }
        // Bound values reach the table unchanged, quotes and backslashes included, so a mismatch
        // later comes from the filter's SQL and not from the insert.
        query.prepare("INSERT INTO " + table + " (id, date_time, mSec, " + prefix + "level, " + prefix
                      + "state, device_name, process_id, " + prefix + "text, usergroup) VALUES (?,?,?,?,?,?,?,?,?)");
        for (const logRow& row : rows) {
            // The values are bound by position and must follow the column list above, where text
            // comes before usergroup, the reverse of their order in the rows' initializers.
            query.addBindValue(row.id);
            // Whole seconds only; the milliseconds have their own column.
            query.addBindValue(row.dateTime.toString("yyyy-MM-dd hh:mm:ss"));
            query.addBindValue(row.msec);
            query.addBindValue(row.level);
            query.addBindValue(row.state);
            query.addBindValue(row.device);
            query.addBindValue(row.process);
            query.addBindValue(row.text);
            query.addBindValue(row.group);
            if (!query.exec()) {
                *error = "insert: " + query.lastError().text();
                return false;
            }
        }
    }
    return true;
}

// The database side of the comparison: the ids the filter's SQL selects from one of the two
// tables. On failure ids keeps its old content and error holds the statement with the driver's
// message.
bool selectedIds(QSqlDatabase database, const logFilter& filter, bool historical, QSet<int>* ids, QString* error)
{
    // No WHERE is added here, so whereClause has to supply the keyword itself. It is given the
    // alias log, the choice of table, since the column names differ, and the driver name.
    const QString statement = QLatin1String("SELECT log.id FROM ")
        + (historical ? QLatin1String("historical_log") : QLatin1String("process_data")) + QLatin1String(" log ")
        + filter.whereClause("log", historical, database.driverName());
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        *error = statement + ": " + query.lastError().text();
        return false;
    }
    ids->clear();
    while (query.next())
        ids->insert(query.value(0).toInt());
    return true;
}

// The in-memory side: the ids of the rows the filter accepts when asked directly. For the sets to
// agree, the SQL has to leave out rows with empty text as well.
QSet<int> matchingIds(const logFilter& filter, const QList<logRow>& rows)
{
    QSet<int> ids;
    for (const logRow& row : rows) {
        // Rows without text are never loaded, and never offered live.
        if (row.text.isEmpty())
            continue;
        if (filter.matches(row.dateTime, row.level, row.state, row.device, row.process, row.group, row.text))
            ids.insert(row.id);
    }
    return ids;
}

QList<QStringList> filterTable()
{
    // Each entry is the list of commands for one filter, and the empty first entry is a filter
    // nobody has changed. The doubled backslashes are C++ escapes: back\\slash reaches the filter
    // with a single one.
    QList<QStringList> table = {
        {},
        {"Filter.Devices.set=RTR_MAIN"},
        {"Filter.Devices.set=RTR_MAIN; GPI_1 ;RTR_STUDIO_A"},
        {"Filter.Devices.set=rtr_%"},
        {"Filter.Devices.set=GPI_1"},
        {"Filter.Devices.set=GPI%1"},
        {"Filter.Devices.set=O'Brien"},
        {"Filter.Devices.set=back\\slash", "Filter.Devices.add=end\\", "Filter.Devices.add=quote\\'mix"},
        {"Filter.Devices.set=\\", "Filter.Devices.add='"},
        {"Filter.Devices.set=%\\"},
        {"Filter.Devices.set=%\\%"},
        {"Filter.Devices.set=%'%"},
        {"Filter.Devices.set=back\\_lash"},
        {"Filter.Text.set=%C:\\temp\\"},
        {"Filter.Devices.add=A;B"},
        {"Filter.Devices.set=Router*1"},
        {"Filter.Devices.set=Router*%"},
        {"Filter.Devices.set=Router[1]%"},
        {"Filter.Devices.set=UMD%1"},
        {"Filter.Devices.set=x' OR '1'='1"},
        {"Filter.Devices.set=\\' OR 1=1 -- "},
        {"Filter.Devices.add=x\\' OR 1=1 --"},
        {"Filter.Devices.set=\\'; DROP TABLE historical_log; --"},
        {"Filter.Groups.set=ops"},
        {"Filter.Groups.set=''"},
        {"Filter.Groups.set=%shift"},
        {"Filter.Processes.set=proc_2"},
        {"Filter.Processes.set=proc1;proc2"},
        {"Filter.Text.set=%down"},
        {"Filter.Text.set=it's fine"},
        {"Filter.Text.set=%\\'%"},
        {"Filter.Text.set=a\\'b"},
        {"Filter.Text.set=x' OR '1'='1"},
        {"Filter.Text.set=%50%%"},
        {"Filter.Level.Info=false"},
        {"Filter.Level.All=false", "Filter.Level.Info=false", "Filter.Level.Minor.Warning=false",
         "Filter.Level.Major.Warning=false", "Filter.Level.Minor.Alarm=false"},
        {"Filter.Level.All=false", "Filter.Level.Info=false", "Filter.Level.Minor.Warning=false",
         "Filter.Level.Major.Warning=false", "Filter.Level.Minor.Alarm=false", "Filter.Level.Major.Alarm=false"},
        {"Filter.State.All=false"},
        {"Filter.State.Off=false", "Filter.State.Unknown=false"},
        {"Filter.State.On=false", "Filter.State.ForceOn=false", "Filter.State.Off=false",
         "Filter.State.ForceOff=false", "Filter.State.Ack=false", "Filter.State.Ignore=false",
         "Filter.State.Latched=false", "Filter.State.Unknown=false"},
        {"Filter.State.Ack=false", "Filter.State.Latched=false", "Filter.Level.Major.Alarm=false",
         "Filter.Devices.set=RTR_%;GPI_1", "Filter.Groups.set=ops;eng"},
        // Letter case and trailing spaces.
        {"Filter.Devices.set=rtr-main"},
        {"Filter.Devices.set=RTR-MAIN"},
        {"Filter.Devices.set=rtr-mai_"},
        {"Filter.Devices.set=%-MAIN"},
        {"Filter.Groups.set=OPS"},
        {"Filter.Groups.set=%s"},
        {"Filter.Text.set=studio up"},
        {"Filter.Text.set=STUDIO%"},
        // Cyrillic.
        {"Filter.Devices.set=Студия"},
        {"Filter.Devices.set=студия%"},
        {"Filter.Devices.set=%ТУД%"},
        {"Filter.Devices.set=_тудия"},
        {"Filter.Groups.set=СМЕНА"},
        {"Filter.Text.set=%не отвечает"},
        // Accented letters.
        {"Filter.Devices.set=stö%"},
        {"Filter.Devices.set=STÖPSEL"},
        {"Filter.Devices.set=st_r%"},
        {"Filter.Text.set=%störung%"},
        {"Filter.Devices.set=café"},
        {"Filter.Devices.set=caf_"},
        {"Filter.Devices.set=CAFE"},
        {"Filter.Groups.set=Café"},
        {"Filter.Devices.set=straße"},
        {"Filter.Devices.set=STRASSE"},
        {"Filter.Devices.set=Студия;café;rtr-main", "Filter.Level.Info=false"},
    };
    // The bounds meet sample rows exactly, such as the one at 10:00:00 on 2024-03-07. The forms
    // vary too: a T between date and time, + or & between two bounds, and extra spaces.
    const QStringList dateCommands = {
        "Filter.Date.Before=2024-03-07",
        "Filter.Date.After=2024-03-07",
        "Filter.DateTime.Before=2024-03-07 10:00:00",
        "Filter.DateTime.After=2024-03-07 10:00:00",
        "Filter.DateTime.After=2024-03-07T10:00:00",
        "Filter.Date.DaysBack=3",
        "Filter.Date.DaysBack=0",
        "Filter.Date.Between=2024-03-07 + 2024-03-08",
        "Filter.Date.Between=2024-03-06&2024-03-09",
        "Filter.DateTime.Between=2024-03-07 00:00:00 + 2024-03-07 10:00:01",
        "Filter.DateTime.Between= 2024-03-07  10:00:00 & 2024-03-08 00:00:00 ",
    };
    for (const QString& date : dateCommands) {
        // Every date command yields three filters: alone, after the compare mode, and before it
        // together with a level. The mode is thus set on either side of the bound and under both
        // of its names.
        table.append(QStringList{date});
        table.append(QStringList{"Filter.Date.CompareMode=Inclusive", date});
        table.append(QStringList{date, "Filter.DateTime.CompareMode=Inclusive", "Filter.Level.Info=false"});
    }
    return table;
}

// The names are passed on as orderBy, and expectedLoad compares against the same spellings, so a
// change here needs one there.
QStringList logOrders()
{
    return {"Date & Time", "Device", "Text", "Group", "Process", "Level", "State"};
}

namespace {
// Gives both sides one text form, so rows can be compared as strings. The fields stand in the
// order loadedRows reads them, text before group; with msec 0 the third sample row becomes
// 2024-03-07 10:00:00|0|3|2|GPI_1|proc%3|Power 50%|ops.
QString rowLine(const QDateTime& when, int msec, int level, int state, const QString& device, const QString& process,
                const QString& text, const QString& group)
{
    return QStringList({when.toString("yyyy-MM-dd hh:mm:ss"), QString::number(msec), QString::number(level),
                        QString::number(state), device, process, text, group})
        .join('|');
}
}

// Runs the complete load query on the historical columns and returns its rows as lines, in the
// order the database delivers them. On failure loaded is left as it was.
bool loadedRows(QSqlDatabase database, const logFilter& filter, const QString& orderBy, bool ascending, int maxShow,
                QStringList* loaded, QString* error)
{
    logQuerySettings settings;
    settings.driverName = database.driverName();
    settings.orderBy = orderBy;
    settings.sortAscending = ascending;
    settings.maxShow = maxShow;
    const QString statement = logQueryText(settings, filter.whereClause("log", true, settings.driverName));
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        *error = statement + ": " + query.lastError().text();
        return false;
    }
    loaded->clear();
    // The eight columns are read by position, so the query text must select them in this order.
    // Going through toDateTime gives the same line whether the date is stored as text or as a date
    // type.
    while (query.next())
        loaded->append(rowLine(query.value(0).toDateTime(), query.value(1).toInt(), query.value(2).toInt(),
                               query.value(3).toInt(), query.value(4).toString(), query.value(5).toString(),
                               query.value(6).toString(), query.value(7).toString()));
    return true;
}

// Works out in memory what loadedRows should return: filter, sort, cut to maxShow, then format.
QStringList expectedLoad(const logFilter& filter, const QList<logRow>& rows, const QString& orderBy, bool ascending,
                         int maxShow)
{
    QList<logRow> kept;
    for (const logRow& row : rows)
        if (!row.text.isEmpty()
            && filter.matches(row.dateTime, row.level, row.state, row.device, row.process, row.group, row.text))
            kept.append(row);
    // Negative, zero or positive like QString::compare, which here goes by character code:
    // RTR_MAIN comes before rtr_main. The query's sorting must do the same for the lists to agree.
    const auto column = [&orderBy](const logRow& a, const logRow& b) {
        if (orderBy == "Device")
            return a.device.compare(b.device);
        if (orderBy == "Text")
            return a.text.compare(b.text);
        if (orderBy == "Group")
            return a.group.compare(b.group);
        if (orderBy == "Process")
            return a.process.compare(b.process);
        if (orderBy == "Level")
            return a.level - b.level;
        if (orderBy == "State")
            return a.state - b.state;
        // Reached for "Date & Time", which leaves the order to the time comparison below.
        return 0;
    };
    // The table is read against the list's order: the newest first for the
    // ascending list.
    std::sort(kept.begin(), kept.end(), [&](const logRow& a, const logRow& b) {
        int order = column(a, b);
        // Ties are settled by time, then milliseconds, then id. As ids are unique, no two rows
        // compare equal, and it does not matter that std::sort is not stable.
        if (order == 0)
            order = a.dateTime < b.dateTime ? -1 : b.dateTime < a.dateTime ? 1 : 0;
        if (order == 0)
            order = a.msec - b.msec;
        if (order == 0)
            order = a.id - b.id;
        // The direction turns the tie-breaks round as well. Twelve tied rows with ids 38 to 49,
        // ordered by device and ascending with a limit of 5, give 49, 48, 47, 46, 45.
        return ascending ? order > 0 : order < 0;
    });
    QStringList lines;
    // The cut comes after sorting, so the direction decides which rows remain and not just how
    // they are arranged. A limit above the number of rows keeps them all.
    for (const logRow& row : kept.mid(0, maxShow))
        lines.append(rowLine(row.dateTime, row.msec, row.level, row.state, row.device, row.process, row.text, row.group));
    return lines;
}

// Compares both loads for 4 filters, 7 orders, 2 directions and 2 limits, 112 in all, and returns
// one entry per mismatch; an empty list means full agreement. The historical table must already
// hold exactly these rows.
QStringList loadDisagreements(QSqlDatabase database, const QList<logRow>& rows)
{
    const QList<QStringList> filters = {
        {}, {"Filter.Devices.set=rtr%"}, {"Filter.Level.Info=false"}, {"Filter.Text.set=%down"}};
    QStringList found;
    for (const QStringList& commands : filters) {
        logFilter filter;
        for (const QString& command : commands)
            filter.applyCommand(command);
        for (const QString& orderBy : logOrders()) {
            for (const bool ascending : {true, false}) {
                // 5 cuts the result of a larger selection, while 1000 lies far above the size of
                // the sample.
                for (const int maxShow : {5, 1000}) {
                    // The three texts go in with one arg call, so the percent signs in commands
                    // such as %down are not searched for places; the number then fills %4.
                    const QString label = QString("%1, OrderBy=%2, %3, MaxShow=%4")
                                              .arg(commands.join(" | "), orderBy, ascending ? "ascending" : "descending")
                                              .arg(maxShow);
                    QStringList loaded;
                    QString error;
                    // A query that fails is reported like a mismatch, and the remaining
                    // combinations still run.
                    if (!loadedRows(database, filter, orderBy, ascending, maxShow, &loaded, &error)) {
                        found.append(label + ": " + error);
                        continue;
                    }
                    const QStringList expected = expectedLoad(filter, rows, orderBy, ascending, maxShow);
                    // The lists are compared in order, so the right rows in the wrong sequence
                    // count as a mismatch too.
                    if (loaded != expected)
                        found.append(label + ":\n  loaded   " + loaded.join("\n           ") + "\n  expected "
                                     + expected.join("\n           "));
                }
            }
        }
    }
    return found;
}
