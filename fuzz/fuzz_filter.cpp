// The log filter's commands, one a line ("Filter." is added where a line does
// not begin with it), then the log query built from its condition, prepared by
// SQLite on the log tables. Whatever the commands, the query must stay one
// valid statement: it prepares, and nothing of the text is left after it. The
// filter rebuilt from its own settings block must give the same condition.
#include "logFilter.h"
#include "logQueryText.h"

#include <QDateTime>
#include <QList>
#include <sqlite3.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
sqlite3* database = nullptr;

void require(bool condition, const char* what, const QString& detail = QString())
{
    if (condition)
        return;
    std::fprintf(stderr, "filter: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void checkStatement(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(database, text.constData(), int(text.size()), &statement, &tail);
    const QString why = QString::fromUtf8(sqlite3_errmsg(database));
    sqlite3_finalize(statement);
    require(rc == SQLITE_OK, "the query does not prepare", why + QLatin1Char('\n') + sql);
    require(statement != nullptr, "the query is no statement", sql);
    for (const char* p = tail; p < text.constData() + text.size(); ++p)
        require(*p == ' ' || *p == '\n' || *p == '\t', "text is left after the statement", sql);
}

QString query(const logFilter& filter, bool historical)
{
    logQuerySettings settings;
    settings.driverName = QStringLiteral("QSQLITE");
    settings.currentState = !historical;
    return logQueryText(settings, filter.whereClause(QStringLiteral("log"), historical, settings.driverName));
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    require(sqlite3_open(":memory:", &database) == SQLITE_OK, "cannot open SQLite");
    const char* tables =
        "CREATE TABLE historical_log (id INTEGER PRIMARY KEY, date_time TEXT, mSec INTEGER, level INTEGER, "
        "state INTEGER, device_name TEXT, process_id TEXT, text TEXT, usergroup TEXT);"
        "CREATE TABLE process_data (id INTEGER PRIMARY KEY, date_time TEXT, mSec INTEGER, current_level INTEGER, "
        "current_state INTEGER, device_name TEXT, process_id TEXT, current_text TEXT, usergroup TEXT);";
    require(sqlite3_exec(database, tables, nullptr, nullptr, nullptr) == SQLITE_OK, "cannot make the log tables");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    logFilter filter;
    for (const QString& line : input.split(QLatin1Char('\n'))) {
        const QString command = line.startsWith(QLatin1String("Filter")) ? line : QLatin1String("Filter.") + line;
        filter.applyCommand(command);
    }
    for (const bool historical : {true, false})
        checkStatement(query(filter, historical));
    filter.matches(QDateTime::currentDateTime(), 1, 0, QStringLiteral("RTR_MAIN"), QStringLiteral("proc"),
                   QStringLiteral("ops"), QStringLiteral("text"));

    // The settings block, sent back as commands, rebuilds the same filter.
    QString block;
    filter.appendSettings(block);
    logFilter rebuilt;
    for (const QString& line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rebuilt.applyCommand(line);
    for (const bool historical : {true, false})
        require(query(rebuilt, historical) == query(filter, historical), "the settings block rebuilds another filter",
                block);
    return 0;
}
