#include "databaseTrouble.h"

#include "sqlDriverNames.h"

#include <QSqlError>

#include <initializer_list>

namespace {
// SQLite's result codes for a database that a writer holds.
bool sqliteBusy(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6")
        || error.databaseText().contains(QLatin1String("database is locked"))
        || error.databaseText().contains(QLatin1String("database table is locked"));
}
}

namespace {
bool mentions(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}
}

QString connectionTrouble(const QString& failure, const QString& server)
{
    // The client libraries' words (MariaDB's with the system's error number,
    // libpq's, SQLite's), in English; a workstation in another language gets
    // no such line, only the driver's own text.
    // A server that took the connection and then said nothing.
    if (mentions(failure, {"timeout expired", "timed out", "(110)", "lost connection"}))
        return QLatin1String("The database server ") + server + QLatin1String(" is not answering (stopped or hung)");
    if (mentions(failure, {"can't connect to server", "can't connect to mysql server", "connection refused", "no route to host", "unknown server host",
                           "could not translate host name", "name or service not known", "network is unreachable"}))
        return QLatin1String("The database server ") + server + QLatin1String(" is unreachable");
    if (mentions(failure, {"access denied", "password authentication failed", "authentication failed"}))
        return QLatin1String("The database server ") + server + QLatin1String(" refused the login");
    if (mentions(failure, {"database is locked"}))
        return QLatin1String("The database ") + server + QLatin1String(" is locked by another connection (busy)");
    return QString();
}

QString databaseTrouble(const QSqlError& error, const QString& driver, bool stalled, const QString& server)
{
    if (stalled)
        return QLatin1String("The database server ") + server + QLatin1String(" is not answering (stopped or hung)");
    if (qtDriverName(driver) == QLatin1String("QSQLITE") && sqliteBusy(error))
        return QLatin1String("The database ") + server + QLatin1String(" is locked by another connection (busy)");
    if (meansConnectionLost(error, driver))
        return QLatin1String("The connection to the database server ") + server
            + QLatin1String(" is lost: the server stopped or is unreachable");
    return QString();
}
