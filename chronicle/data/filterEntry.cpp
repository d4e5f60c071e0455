#include "filterEntry.h"

#include "sqlDriverNames.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <string_view>

namespace {
QString withoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

char32_t lowerCode(char32_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    return char32_t(QChar::toLower(uint(code)));
}

// Code points in lower case into `out` (room for text.size()); returns how
// many. One character is one code point, as LIKE's "_" counts them on SQLite
// and MariaDB; a lone surrogate is the replacement character, as toUcs4()
// makes it.
size_t foldInto(const QString& text, char32_t* out)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size();
    size_t size = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            out[size++] = unit >= 'A' && unit <= 'Z' ? char32_t(unit + ('a' - 'A')) : char32_t(unit);
        } else if (!QChar::isSurrogate(unit)) {
            out[size++] = char32_t(QChar::toLower(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            out[size++] = lowerCode(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            out[size++] = QChar::ReplacementCharacter;
        }
    }
    while (size > 0 && out[size - 1] == U' ')
        --size;
    return size;
}

std::u32string folded(const QString& text)
{
    std::u32string codes(size_t(text.size()), U'\0');
    codes.resize(foldInto(text, codes.data()));
    return codes;
}

// "%" any run, "_" any one code point, everything else itself.
bool likeMatches(const std::u32string& pattern, const char32_t* value, size_t valueSize)
{
    size_t p = 0, v = 0;
    size_t starAt = 0, starValue = 0;
    bool star = false;
    while (v < valueSize) {
        if (p < pattern.size() && pattern[p] == U'%') {
            star = true;
            starAt = p++;
            starValue = v;
        } else if (p < pattern.size() && (pattern[p] == U'_' || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (star) {
            p = starAt + 1;
            v = ++starValue;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'%')
        ++p;
    return p == pattern.size();
}

// The lower-case characters that some character other than their ASCII
// capital lowers to ("k" from the Kelvin sign, "ж" from "Ж"). The index's
// LIKE, like SQLite's own, folds only A to Z, so it cannot look these up.
bool foldedBeyondAscii(char32_t code)
{
    static const std::unordered_set<char32_t> codes = [] {
        std::unordered_set<char32_t> found;
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c == 0xD800)
                c = 0xE000;
            const char32_t lower = char32_t(QChar::toLower(uint(c)));
            if (lower != c)
                found.insert(lower);
        }
        return found;
    }();
    return codes.count(code) != 0;
}

bool equalCodes(const char32_t* a, const char32_t* b, size_t count)
{
    return std::char_traits<char32_t>::compare(a, b, count) == 0;
}
}

foldedText::foldedText(const QString& text)
{
    if (size_t(text.size()) > std::size(m_small)) {
        m_large.resize(size_t(text.size()));
        m_data = m_large.data();
    }
    m_size = foldInto(text, const_cast<char32_t*>(m_data));
}

filterEntryMatcher::filterEntryMatcher(const QString& entry)
{
    std::u32string pattern = folded(entry);
    if (!isFilterPattern(entry)) {
        m_text = std::move(pattern);
        return;
    }
    // A run of "%" is one "%".
    std::u32string collapsed;
    for (char32_t code : pattern) {
        if (code != U'%' || collapsed.empty() || collapsed.back() != U'%')
            collapsed.push_back(code);
    }
    const bool oneCharacter = collapsed.find(U'_') != std::u32string::npos;
    const bool leading = !collapsed.empty() && collapsed.front() == U'%';
    const bool trailing = collapsed.size() > 1 && collapsed.back() == U'%';
    const size_t first = leading ? 1 : 0;
    const size_t last = collapsed.size() - (trailing ? 1 : 0);
    const std::u32string literal = collapsed.substr(first, last > first ? last - first : 0);
    if (oneCharacter || literal.find(U'%') != std::u32string::npos) {
        m_shape = General;
        m_text = std::move(collapsed);
    } else if (collapsed == U"%") {
        m_shape = Anything;
    } else {
        m_shape = leading && trailing ? Contains : leading ? Suffix : trailing ? Prefix : Equal;
        m_text = literal;
    }
}

bool filterEntryMatcher::matches(const foldedText& value) const
{
    const char32_t* text = value.data();
    const size_t size = value.size();
    const size_t wanted = m_text.size();
    switch (m_shape) {
    case Equal: return size == wanted && equalCodes(text, m_text.data(), size);
    case Prefix: return size >= wanted && equalCodes(text, m_text.data(), wanted);
    case Suffix: return size >= wanted && equalCodes(text + size - wanted, m_text.data(), wanted);
    case Contains:
        return std::u32string_view(text, size).find(std::u32string_view(m_text)) != std::u32string_view::npos;
    case Anything: return true;
    case General: return likeMatches(m_text, text, size);
    }
    return false;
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

namespace {
// PostgreSQL's lower() folds as the collation says: under "C" (and some
// libc locales) only A to Z, so both sides fold under ICU's root locale,
// which every UTF-8 database built with ICU has, whatever its own collation.
QString postgresEntryCondition(const QString& column, const QString& trimmed)
{
    const QString collation = QStringLiteral(" COLLATE \"und-x-icu\")");
    const QString text = QLatin1String("LOWER(RTRIM(") + column + QLatin1Char(')') + collation;
    if (!isFilterPattern(trimmed))
        return text + QLatin1String("=LOWER(") + sqlStringLiteral(trimmed) + collation;
    if (!trimmed.contains(QLatin1Char('\\')))
        return text + QLatin1String(" LIKE LOWER(") + sqlStringLiteral(trimmed) + collation;
    QString escaped = trimmed;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return text + QLatin1String(" LIKE LOWER(") + sqlStringLiteral(escaped) + collation + QLatin1String(" ESCAPE '\\'");
}
}

QString filterEntryCondition(const QString& column, const QString& entry, const QString& driver)
{
    const QString trimmed = withoutTrailingSpaces(entry);
    if (isPostgresDriver(driver))
        return postgresEntryCondition(column, trimmed);
    // The column's own collation would decide case, accents and padding on
    // MariaDB (latin1_swedish_ci and utf8mb4_general_ci differ even among
    // themselves); compared as utf8mb4 code points they follow the rule.
    const QString text = isMySqlDriver(driver)
        ? QLatin1String("LOWER(CONVERT(RTRIM(") + column + QLatin1String(") USING utf8mb4)) COLLATE utf8mb4_bin")
        : QLatin1String("LOWER(RTRIM(") + column + QLatin1String("))");
    if (isFilterPattern(trimmed))
        return text + likeComparison(trimmed);
    return text + QLatin1String("=LOWER(") + sqlStringLiteral(trimmed) + QLatin1Char(')');
}

namespace {
// An entry as a plainer comparison can look it up: its pattern in lower
// case, open at the end for the trailing spaces, each character that a
// character beyond ASCII lowers to, and the backslash, left to "_".
struct lookup
{
    std::u32string pattern;
    int longestRun = 0; // of characters kept
};

lookup lookupOf(const QString& entry)
{
    lookup result;
    int run = 0;
    for (char32_t code : folded(entry)) {
        if (code == U'%' || code == U'_' || code == U'\\' || foldedBeyondAscii(code)) {
            result.pattern.push_back(code == U'%' ? U'%' : U'_');
            run = 0;
        } else {
            result.pattern.push_back(code);
            result.longestRun = std::max(result.longestRun, ++run);
        }
    }
    if (result.pattern.empty() || result.pattern.back() != U'%')
        result.pattern.push_back(U'%');
    return result;
}

// The same as a GLOB pattern, which compares characters as they are: an
// ASCII letter in either case, "*", "?" and "[" as themselves.
QString globOf(const std::u32string& pattern)
{
    QString glob;
    for (char32_t code : pattern) {
        if (code == U'%') {
            glob += QLatin1Char('*');
        } else if (code == U'_') {
            glob += QLatin1Char('?');
        } else if (code >= U'a' && code <= U'z') {
            glob += QLatin1Char('[') + QChar(char16_t(code - ('a' - 'A'))) + QChar(char16_t(code)) + QLatin1Char(']');
        } else if (code == U'*' || code == U'?' || code == U'[') {
            glob += QLatin1Char('[') + QChar(char16_t(code)) + QLatin1Char(']');
        } else {
            glob += QString::fromStdU32String(std::u32string(1, code));
        }
    }
    return glob;
}
}

QString textIndexPattern(const QString& entry)
{
    const lookup found = lookupOf(entry);
    return found.longestRun < 3 ? QString() : QString::fromStdU32String(found.pattern);
}

QString textIndexCondition(const QString& idColumn, const QString& index, const QStringList& entries)
{
    QStringList selects;
    for (const QString& entry : entries) {
        const QString pattern = textIndexPattern(entry);
        if (pattern.isEmpty())
            return QString();
        selects.append(QLatin1String("SELECT rowid FROM ") + index + QLatin1String(" WHERE text LIKE ")
                       + sqlStringLiteral(pattern));
    }
    if (selects.isEmpty())
        return QString();
    return idColumn + QLatin1String(" IN (") + selects.join(QLatin1String(" UNION ")) + QLatin1Char(')');
}

QString plainPrefilter(const QString& column, const QStringList& entries)
{
    QStringList terms;
    for (const QString& entry : entries) {
        const lookup found = lookupOf(entry);
        if (found.longestRun < 1)
            return QString();
        terms.append(column + QLatin1String(" GLOB ") + sqlStringLiteral(globOf(found.pattern)));
    }
    if (terms.isEmpty())
        return QString();
    return QLatin1Char('(') + terms.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

bool filterEntryMatches(const QString& entry, const QString& value)
{
    return filterEntryMatcher(entry).matches(value);
}
