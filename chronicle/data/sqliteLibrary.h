#pragma once
// Opens libchronicle_sqlite.so (sqliteFunctions.h) at the first call, from
// any thread, and keeps it open. Null when it cannot be opened; the first
// call then says why in one debug line.

struct chronicle_sqliteFunctions;

const chronicle_sqliteFunctions* sqliteLibrary();
