/*
 * Replaces SQLite's built-in lower(), which folds only ASCII letters, with one that lowers Unicode
 * letters, on a connection opened by Qt's SQLite driver.
 */
#include "sqliteLower.h"

#include <QChar>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace {
void lowerCase(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(arguments[0]));
    const int bytes = sqlite3_value_bytes16(arguments[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // UCS-4 holds a letter beyond the 16-bit range as one code, not two surrogates, so toLower()
    // can map it. The byte count is halved because a UTF-16 unit takes two bytes.
    QList<uint> codes = QString::fromUtf16(text, bytes / 2).toUcs4();
    for (uint& code : codes)
        code = QChar::toLower(code);
    const QString lowered = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
    // SQLITE_TRANSIENT makes SQLite copy the text at once, since lowered ends with this function.
    sqlite3_result_text16(context, lowered.utf16(), int(lowered.size() * 2), SQLITE_TRANSIENT);
}
}

bool registerSqliteLower(const QSqlDatabase& database)
{
    if (!database.isOpen() || !database.driver())
        return false;
    const QVariant handle = database.driver()->handle();
    // The cast below holds only for a handle of exactly this type, so other drivers are turned
    // away here.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    if (!connection)
        return false;
    return sqlite3_create_function_v2(connection, "lower", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                      lowerCase, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}
