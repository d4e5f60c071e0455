/*
 * Loads the SQLite reader's library through its one entry function and hands out the function
 * table which that returns.
 */
#include "sqliteLibrary.h"

#include "ownLibrary.h"
#include "sqliteFunctions.h"

#include <QDebug>

#include <dlfcn.h>

namespace {
const chronicle_sqliteFunctions* openLibrary()
{
    const auto entry = reinterpret_cast<chronicle_sqliteFunction>(ownLibrarySymbol(CHRONICLE_SQLITE_LIBRARY, "chronicle_sqlite"));
    if (!entry) {
        qDebug().noquote() << QStringLiteral("chronicle: cannot open %1: %2")
                                  .arg(QLatin1String(CHRONICLE_SQLITE_LIBRARY), QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    return entry();
}
}

const chronicle_sqliteFunctions* sqliteLibrary()
{
    // A local static is initialised once even when several threads arrive together. A failed open
    // is kept as well: later calls return null without another try.
    static const chronicle_sqliteFunctions* const functions = openLibrary();
    return functions;
}
