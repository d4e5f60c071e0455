// The SQL text of a log load, in each dialect.
#include "logFilter.h"
#include "logQueryText.h"

#include <gtest/gtest.h>

namespace {

// Compares complete SQL statements, character by character, with what logQueryText() makes from a
// set of query settings and a ready-made WHERE clause. The clause comes from a real logFilter, so
// the tests also show that the two parts join correctly. The driver name decides the row limit's
// form and how text columns are sorted; the current state flag decides the table and its column
// names. The expected texts are put together from the two column lists here, which end in a space
// so that the clause can follow directly.
const QString historyColumns = "log.date_time,log.mSec,log.level,log.state,log.device_name,log.process_id,log.text,"
                               "log.usergroup FROM historical_log log ";
// The current state table names its level, state and text columns differently, so a sort by one of
// these must change its column name with the table.
const QString currentColumns = "log.date_time,log.mSec,log.current_level,log.current_state,log.device_name,"
                               "log.process_id,log.current_text,log.usergroup FROM process_data log ";

TEST(logQueryTextTest, EveryDialectAndEveryOrder)
{
    struct Case
    {
        const char* name;
        const char* driver;
        bool currentState;
        const char* orderBy;
        // True goes with desc in the SQL. With a limit of 500 by date, true therefore loads the
        // 500 newest entries and false the 500 oldest.
        bool ascending;
        int maxShow;
        QString text;
    };
    logFilter filter;
    const QString history = filter.whereClause("log", true);
    // The second argument is true for history and false for current state, the reverse of the
    // currentState setting; each row below must be given the clause of its own table.
    const QString current = filter.whereClause("log", false);
    // Stops the test here if the default clause changes, instead of failing in many rows.
    ASSERT_EQ(history, "WHERE log.text!=''");
    // Ends each history order, so that entries with equal sort values still have a fixed order.
    // Current state ends with the process id instead of log.id, and leaves it out when the process
    // is already the sort column.
    const QString byDate = "log.date_time desc, mSec desc, log.id desc";
    // Three forms of the limit for 500 rows: "top 500" after SELECT for ODBC, "LIMIT 500" for
    // PostgreSQL, and "LIMIT 0,500" for the others, including an empty or unrecognised driver
    // name. PostgreSQL sorts device and process with COLLATE "C", and the MySQL device row casts
    // to BINARY, so that the order follows the bytes and not the server's language rules.
    const Case cases[] = {
        {"ODBC, the defaults", "QODBC3", false, "Date & Time", true, 500,
         "SELECT top 500 " + historyColumns + history + " ORDER BY " + byDate + " ;"},
        {"ODBC under its Qt 6 name", "QODBC", false, "Date & Time", true, 500,
         "SELECT top 500 " + historyColumns + history + " ORDER BY " + byDate + " ;"},
        {"ODBC, current state by text", "QODBC3", true, "Text", false, 20,
         "SELECT top 20 " + currentColumns + current
             + " ORDER BY log.current_text asc, log.date_time asc, mSec asc, log.process_id asc ;"},
        {"SQLite, the defaults", "QSQLITE", false, "Date & Time", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY " + byDate + " LIMIT 0,500;"},
        {"MariaDB, descending list", "QMARIADB", false, "Date & Time", false, 2000,
         "SELECT " + historyColumns + history + " ORDER BY log.date_time asc, mSec asc, log.id asc LIMIT 0,2000;"},
        {"PostgreSQL, the defaults", "QPSQL", false, "Date & Time", true, 2000,
         "SELECT " + historyColumns + history + " ORDER BY " + byDate + " LIMIT 2000;"},
        {"PostgreSQL under its Qt 3 name, by device", "QPSQL7", false, "Device", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY log.device_name COLLATE \"C\" desc, " + byDate + " LIMIT 500;"},
        {"PostgreSQL, current state by process", "QPSQL", true, "Process", false, 7,
         "SELECT " + currentColumns + current + " ORDER BY log.process_id COLLATE \"C\" asc, log.date_time asc, mSec asc LIMIT 7;"},
        {"PostgreSQL by level: a number has no collation", "QPSQL", false, "Level", true, 9,
         "SELECT " + historyColumns + history + " ORDER BY log.level desc, " + byDate + " LIMIT 9;"},
        {"driver names compare exactly", "qpsql", false, "Date & Time", true, 5,
         "SELECT " + historyColumns + history + " ORDER BY " + byDate + " LIMIT 0,5;"},
        {"no driver yet", "", false, "Group", true, 1,
         "SELECT " + historyColumns + history + " ORDER BY log.usergroup desc, " + byDate + " LIMIT 0,1;"},
        {"by device: then date, milliseconds and id", "QMYSQL3", false, "Device", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY CAST(CONVERT(log.device_name USING utf8mb4) AS BINARY) desc, "
             + byDate + " LIMIT 0,500;"},
        {"MariaDB by state", "QMARIADB", true, "State", false, 500,
         "SELECT " + currentColumns + current
             + " ORDER BY log.current_state asc, log.date_time asc, mSec asc, log.process_id asc LIMIT 0,500;"},
        {"by process", "QSQLITE", true, "Process", true, 500,
         "SELECT " + currentColumns + current + " ORDER BY log.process_id desc, log.date_time desc, mSec desc LIMIT 0,500;"},
        {"by process, history", "QSQLITE", false, "Process", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY log.process_id desc, " + byDate + " LIMIT 0,500;"},
        {"by level, history", "QSQLITE", false, "Level", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY log.level desc, " + byDate + " LIMIT 0,500;"},
        {"by level, current state", "QSQLITE", true, "Level", true, 500,
         "SELECT " + currentColumns + current
             + " ORDER BY log.current_level desc, log.date_time desc, mSec desc, log.process_id desc LIMIT 0,500;"},
        {"by state, current state", "QSQLITE", true, "State", true, 500,
         "SELECT " + currentColumns + current
             + " ORDER BY log.current_state desc, log.date_time desc, mSec desc, log.process_id desc LIMIT 0,500;"},
        {"by text, history", "QSQLITE", false, "Text", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY log.text desc, " + byDate + " LIMIT 0,500;"},
        {"an unknown column orders by date", "QSQLITE", false, "Location", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY " + byDate + " LIMIT 0,500;"},
        {"names compare exactly", "QSQLITE", false, "device", true, 500,
         "SELECT " + historyColumns + history + " ORDER BY " + byDate + " LIMIT 0,500;"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so no setting carries over from the row before.
        logQuerySettings settings;
        settings.driverName = row.driver;
        settings.currentState = row.currentState;
        settings.orderBy = row.orderBy;
        settings.sortAscending = row.ascending;
        settings.maxShow = row.maxShow;
        const QString text = logQueryText(settings, row.currentState ? current : history);
        EXPECT_EQ(text, row.text) << text.toStdString();
    }
}

TEST(logQueryTextTest, TheFilterConditionStandsBetweenTableAndOrder)
{
    logFilter filter;
    // The semicolon separates two devices. The quote in the second name would end the SQL string
    // early if it were not doubled.
    filter.applyCommand("Filter.Devices.set=VT1;O'Brien");
    filter.applyCommand("Filter.Level.Info=false");
    for (const char* driver : {"QSQLITE", "QMARIADB", "QPSQL"}) {
        // Only the driver is set, so the expected text also fixes the defaults: history, by date,
        // descending in the SQL, 500 rows.
        logQuerySettings settings;
        settings.driverName = driver;
        // The filter gets the same driver as the settings, so that clause and statement are in one
        // dialect.
        const QString where = filter.whereClause("log", true, driver);
        // The bracket shows that the filter commands took effect; the default clause has none.
        ASSERT_TRUE(where.startsWith("WHERE (")) << where.toStdString();
        ASSERT_TRUE(where.contains("'O''Brien'")) << where.toStdString();
        const QString text = logQueryText(settings, where);
        const QString limit = QLatin1String(driver) == "QPSQL" ? " LIMIT 500;" : " LIMIT 0,500;";
        // The clause must appear unchanged, with the doubled quote intact, between the table and
        // the order.
        EXPECT_EQ(text, "SELECT " + historyColumns + where + " ORDER BY log.date_time desc, mSec desc, log.id desc" + limit)
            << text.toStdString();
    }
}

} // namespace
