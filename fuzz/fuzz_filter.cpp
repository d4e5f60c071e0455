// The log filter's commands, one a line ("Filter." is added where a line does
// not begin with it), against a log database on SQLite as the connection
// worker opens it (with its lower()). Whatever the commands:
// - the log query built from the filter's condition stays one valid
//   statement: it prepares, and nothing of the text is left after it;
// - the condition selects exactly the rows that the live entries' test
//   passes, on both log tables;
// - the filter rebuilt from its own settings block gives the same query.
#include "logFilter.h"
#include "logQueryText.h"
#include "sqlLogTable.h"
#include "sqliteLower.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const QString connectionName = QStringLiteral("fuzzFilter");
// Never destroyed: the run ends with exit(), after the toolkit's own globals.
QCoreApplication* application = nullptr;
int applicationArgc = 1;
char applicationName[] = "fuzz_filter";
char* applicationArgv[] = {applicationName, nullptr};
QList<logRow> rows;
sqlite3* handle = nullptr;

void require(bool condition, const char* what, const QString& detail = QString())
{
    if (condition)
        return;
    std::fprintf(stderr, "filter: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QString idList(const QSet<int>& ids)
{
    QList<int> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (int id : sorted)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(' '));
}

void checkStatement(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, &tail);
    const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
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
    application = new QCoreApplication(applicationArgc, applicationArgv); // finds the SQL driver plug-ins
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(QStringLiteral(":memory:"));
    require(database.open(), "cannot open SQLite");
    require(registerSqliteLower(database), "cannot give SQLite the connection worker's lower()");
    rows = sampleLogRows();
    QString error;
    require(createLogTables(database, rows, &error), "cannot make the log tables", error);
    const QVariant native = database.driver()->handle();
    require(qstrcmp(native.typeName(), "sqlite3*") == 0, "no SQLite handle");
    handle = *static_cast<sqlite3* const*>(native.constData());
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
    const QSqlDatabase database = QSqlDatabase::database(connectionName);
    const QSet<int> expected = matchingIds(filter, rows);
    for (const bool historical : {true, false}) {
        checkStatement(query(filter, historical));
        QSet<int> selected;
        QString error;
        require(selectedIds(database, filter, historical, &selected, &error), "the condition fails", error);
        require(selected == expected, "the database and the live entries' test select other rows",
                input + QStringLiteral("\nselected: ") + idList(selected) + QStringLiteral("\nexpected: ")
                    + idList(expected) + QLatin1Char('\n') + filter.whereClause(QStringLiteral("log"), historical,
                                                                                 QStringLiteral("QSQLITE")));
    }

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
