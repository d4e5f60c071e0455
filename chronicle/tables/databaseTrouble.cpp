#include "databaseTrouble.h"

#include "sqlDriverNames.h"

#include <QSqlError>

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
