/*
 * Maps the caption keys to the fields of the connection settings through one table, which setting,
 * querying and listing all walk. A new text setting therefore needs only a new row there. The
 * table name is no field of the settings, so each function handles "Table" separately after the
 * loop.
 */
#include "dataSourceCaption.h"

#include <cstring>

namespace {
// In the order of "return=all"; the table comes after them.
const struct
{
    const char* key;
    // A pointer to member: it names the field without an object, and main.*k.field picks it from
    // the settings at hand.
    QString dbConnectionSettings::*field;
} settingKeys[] = {
    {"dbDriver", &dbConnectionSettings::driver},   {"Database", &dbConnectionSettings::databaseName},
    {"Host", &dbConnectionSettings::hostName},     {"User", &dbConnectionSettings::userName},
    {"Password", &dbConnectionSettings::password},
};
}

dbConnectionSettings resetMainSettings()
{
    dbConnectionSettings main;
    main.enabled = true;
    return main;
}

bool applyDataSourceCaption(const char* word, const QString& value, dbConnectionSettings* main, QString* table)
{
    for (const auto& k : settingKeys) {
        if (std::strcmp(word, k.key) == 0) {
            // "Host" with the value "db1" sets main->hostName to "db1"; dataSourceAnswer then
            // replies "Host=db1".
            main->*k.field = value;
            return true;
        }
    }
    if (std::strcmp(word, "Table") != 0)
        return false;
    *table = value;
    return true;
}

QString dataSourceAnswer(const QString& key, const dbConnectionSettings& main, const QString& table)
{
    for (const auto& k : settingKeys) {
        if (key == QLatin1String(k.key))
            return key + QLatin1Char('=') + main.*k.field;
    }
    if (key == QLatin1String("Table"))
        return QLatin1String("Table=") + table;
    // Null only for an unknown key; a known key with an empty value still answers, as in "Host=".
    return QString();
}

QString dataSourceLines(const dbConnectionSettings& main, const QString& table)
{
    QString lines;
    for (const auto& k : settingKeys)
        lines += QLatin1String(k.key) + QLatin1Char('=') + main.*k.field + QLatin1Char('\n');
    return lines + QLatin1String("Table=") + table + QLatin1Char('\n');
}
