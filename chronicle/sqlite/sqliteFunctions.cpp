/*
 * Hands out one constant table of function pointers, in the field order of
 * chronicle_sqliteFunctions.
 */
#include "sqliteFunctions.h"

#include "sqliteLower.h"

const chronicle_sqliteFunctions* chronicle_sqlite()
{
    static const chronicle_sqliteFunctions functions{&sqliteHandle, &readSqliteRows, &registerSqliteLower,
                                                     &sqliteLogTextIndex};
    return &functions;
}
