/*
 * Gives an SQLite connection a Unicode-aware lower() and finds out whether its file has a usable
 * text index. Both entry points first check that the connection is open and that the driver's
 * handle really is an sqlite3 pointer. The first then registers lowerCase, which SQLite calls back
 * for each value; the second only reads the schema and gives up at the first check that fails.
 * Neither keeps any state between calls.
 */
#include "sqliteLower.h"

#include <QChar>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <string>

namespace {
void lowerCase(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // NULL stays NULL, as with the built-in lower().
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its length: this call may convert the value to UTF-8, and the
    // byte count must be that of the converted text.
    const auto* text = sqlite3_value_text(arguments[0]);
    const int bytes = sqlite3_value_bytes(arguments[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // Most log texts are ASCII: folded byte by byte, without a detour.
    char small[256];
    std::string large;
    char* out = small;
    // Up to 256 bytes fit the stack buffer; no room for a terminator is needed, because the length
    // is passed along with the result.
    if (size_t(bytes) > sizeof small) {
        large.resize(size_t(bytes));
        out = large.data();
    }
    int i = 0;
    // Stops at the first byte of a non-ASCII character. "Pump Ö1" has 8 bytes and stops at i = 5,
    // so the test below fails and the whole text is decoded again from its start.
    for (; i < bytes && text[i] < 0x80; ++i)
        out[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + ('a' - 'A') : text[i]);
    if (i == bytes) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes before this returns; both buffers end with
        // the function.
        sqlite3_result_text(context, out, bytes, SQLITE_TRANSIENT);
        return;
    }
    // UCS-4 keeps a character outside the basic plane in one element, where UTF-16 would split it
    // into two surrogates that cannot be folded singly.
    QList<uint> codes = QString::fromUtf8(reinterpret_cast<const char*>(text), bytes).toUcs4();
    for (uint& code : codes)
        code = QChar::toLower(code);
    const QByteArray lowered =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size()).toUtf8();
    sqlite3_result_text(context, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}
}

bool registerSqliteLower(const QSqlDatabase& database)
{
    if (!database.isOpen() || !database.driver())
        return false;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The variant holds the pointer itself, so its data is the address of an sqlite3 pointer and
    // is read through once.
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    if (!connection)
        return false;
    // The same name and argument count as the built-in make this one replace it, for this
    // connection only.
    return sqlite3_create_function_v2(connection, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      lowerCase, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

QString sqliteLogTextIndex(const QSqlDatabase& database)
{
    if (!database.isOpen() || !database.driver())
        return QString();
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return QString();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT lower(sql) FROM sqlite_master WHERE type='table' AND name='historical_log_text'"))
        || !query.next())
        return QString();
    // With all white space gone and the case lowered, the layout of the definition does not
    // matter: "USING fts5(text, content=" is compared as "usingfts5(text,content=".
    const QString table = query.value(0).toString().simplified().remove(QLatin1Char(' '));
    const bool ours = table.contains(QLatin1String("usingfts5(text,"))
        && table.contains(QLatin1String("content='historical_log'"))
        && table.contains(QLatin1String("content_rowid='id'")) && table.contains(QLatin1String("tokenize='trigram'"));
    if (!ours)
        return QString();
    // Rows written or changed without the triggers would be missing from it.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND tbl_name='historical_log' "
                                   "AND name IN ('historical_log_text_insert', 'historical_log_text_delete', "
                                   "'historical_log_text_update')"))
        || !query.next() || query.value(0).toInt() != 3)
        return QString();
    // The count above only proves that the names exist; this reads the insert trigger's body, to
    // be sure that it copies id and text of each new row.
    if (!query.exec(QStringLiteral("SELECT lower(sql) FROM sqlite_master WHERE type='trigger' AND "
                                   "tbl_name='historical_log' AND name='historical_log_text_insert'"))
        || !query.next()
        || !query.value(0).toString().simplified().remove(QLatin1Char(' ')).contains(
            QLatin1String("afterinsertonhistorical_logbegininsertintohistorical_log_text(rowid,text)values(new.id,new.text)")))
        return QString();
    // Whether the row ids follow time, kept by triggers of its own: a load
    // reads its newest candidates by row id only while they say so.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type='table' AND "
                                   "name='historical_log_text_order') OR (type='trigger' AND tbl_name='historical_log' "
                                   "AND name IN ('historical_log_text_order_insert', 'historical_log_text_order_update'))"))
        || !query.next() || query.value(0).toInt() != 3)
        return QString();
    // The library behind the connection may lack the module.
    if (!query.exec(QStringLiteral("SELECT rowid FROM historical_log_text WHERE text LIKE '%abc%' LIMIT 0")))
        return QString();
    return QStringLiteral("historical_log_text");
}
