#pragma once
// SQLite's own lower() changes only A to Z. The filter's conditions compare
// in lower case (filterEntry.h), so a connection to a log database on SQLite
// gets a lower() that folds every letter, code point by code point, as the
// in-memory test does. Other users of the connection only gain by it.

class QSqlDatabase;

// Replaces lower() on the open SQLite connection; false when the
// connection is not an open SQLite one or SQLite refuses.
bool registerSqliteLower(const QSqlDatabase& database);

class QString;

// The trigram index of the history's texts on the open SQLite connection:
// "historical_log_text" when the file has it, kept in step by its insert
// trigger, with its order table and that table's triggers beside it
// (logTextLookup.h), and SQLite can read it; else empty. Asked once per
// connection.
QString sqliteLogTextIndex(const QSqlDatabase& database);
