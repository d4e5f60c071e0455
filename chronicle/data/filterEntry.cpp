#include "filterEntry.h"

#include "sqlDriverNames.h"

#include <QChar>
#include <QList>

namespace {
QString withoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// Code points in lower case: one character is one code point, as LIKE's "_"
// counts them on SQLite and MariaDB.
QList<uint> folded(const QString& text)
{
    QList<uint> codes = withoutTrailingSpaces(text).toUcs4();
    for (uint& code : codes)
        code = QChar::toLower(code);
    return codes;
}

// "%" any run, "_" any one code point, everything else itself.
bool likeMatches(const QList<uint>& pattern, const QList<uint>& value)
{
    qsizetype p = 0, v = 0;
    qsizetype starAt = -1, starValue = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starAt = p++;
            starValue = v;
        } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (starAt >= 0) {
            p = starAt + 1;
            v = ++starValue;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}
}

bool isFilterPattern(const QString& entry)
{
    return entry.contains(QLatin1Char('%')) || entry.contains(QLatin1Char('_'));
}

QString sqlStringLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString likeComparison(const QString& pattern)
{
    if (!pattern.contains(QLatin1Char('\\')))
        return QLatin1String(" LIKE LOWER(") + sqlStringLiteral(pattern) + QLatin1Char(')');
    // MariaDB reads a backslash in a pattern as an escape (on multi-byte
    // columns even without backslash escapes in literals), SQLite does not.
    // Named as the escape and doubled, it is an ordinary character on both.
    QString escaped = pattern;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1String(" LIKE LOWER(") + sqlStringLiteral(escaped) + QLatin1String(") ESCAPE '\\'");
}

QString filterEntryCondition(const QString& column, const QString& entry, const QString& driver)
{
    // The column's own collation would decide case, accents and padding on
    // MariaDB (latin1_swedish_ci and utf8mb4_general_ci differ even among
    // themselves); compared as utf8mb4 code points they follow the rule.
    const QString text = isMySqlDriver(driver)
        ? QLatin1String("LOWER(CONVERT(RTRIM(") + column + QLatin1String(") USING utf8mb4)) COLLATE utf8mb4_bin")
        : QLatin1String("LOWER(RTRIM(") + column + QLatin1String("))");
    const QString trimmed = withoutTrailingSpaces(entry);
    if (isFilterPattern(trimmed))
        return text + likeComparison(trimmed);
    return text + QLatin1String("=LOWER(") + sqlStringLiteral(trimmed) + QLatin1Char(')');
}

bool filterEntryMatches(const QString& entry, const QString& value)
{
    const QList<uint> pattern = folded(entry);
    const QList<uint> text = folded(value);
    if (!isFilterPattern(entry))
        return pattern == text;
    return likeMatches(pattern, text);
}
