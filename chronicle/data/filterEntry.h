#pragma once
// How one entry of a filter list selects a text. The same rule holds on
// every side: in the SQL condition on SQLite, on MariaDB/MySQL (whatever
// the table's character set and collation) and on PostgreSQL (whatever the
// database's collation; its encoding UTF-8) and in the in-memory test of
// live entries, so that a live entry is kept or dropped as the next reload
// shows.
//
// The rule, as an operator reads the list:
// - letter case does not count, for every letter ("Студия" is "СТУДИЯ",
//   "stöpsel" matches "STÖ%"); each character is compared in lower case;
// - accents count ("café" is not "cafe"), as does every other character;
// - trailing spaces do not count, on the text or the entry, since the list
//   does not show them ("rtr-main " is "rtr-main");
// - an entry holding "%" (any run of characters) or "_" (any one character)
//   is a pattern that the whole text must match; any other entry must equal
//   the text. A backslash is an ordinary character.
//
// On SQLite lower() must fold every letter, not only A to Z: the connection
// worker applies registerSqliteLower() to the connections it opens.

#include <QString>
#include <QStringList>
#include <string>

// Whether an entry is a pattern ("%" or "_" in it).
bool isFilterPattern(const QString& entry);

// An SQL string literal: the text in single quotes, each quote doubled.
QString sqlStringLiteral(const QString& text);

// The right-hand side of a pattern's comparison: " LIKE LOWER(" and the
// literal, ")". A pattern holding a backslash gets it doubled and
// " ESCAPE '\'", so that it is an ordinary character on every database.
QString likeComparison(const QString& pattern);

// The condition that selects the rows whose `column` the entry selects, for
// the database behind `driver` (a configured name; empty for the standard
// form, which suits SQLite and most servers). MariaDB/MySQL compare in
// utf8mb4 code points after lower-casing, whatever the column's collation;
// PostgreSQL lower-cases both sides under the ICU root collation
// ("und-x-icu"), whatever the database's.
QString filterEntryCondition(const QString& column, const QString& entry, const QString& driver);

// A narrowing of the history by its trigram index `index` (see
// sqliteLogTextIndex()) for a list of text entries on SQLite:
// "<idColumn> IN (SELECT rowid FROM <index> WHERE text LIKE '...' UNION ...)".
// It selects every row that one of the entries selects, and some more, so the
// entries' own conditions stay beside it. Empty when an entry holds no run of
// three characters that the index can look up.
QString textIndexCondition(const QString& idColumn, const QString& index, const QStringList& entries);
// The pattern by which that index looks one entry up; empty when the entry
// holds no run of three characters the index can look up.
QString textIndexPattern(const QString& entry);

// A cheap first test of the raw `column` for a list of entries on SQLite:
// "(<column> GLOB '[Cc][Ll]...*' OR ...)", passing every value that one of
// the entries selects, and some more, without calling lower(). Empty when an
// entry would pass everything.
QString plainPrefilter(const QString& column, const QStringList& entries);

// The in-memory side: whether `value` is selected by the entry.
bool filterEntryMatches(const QString& entry, const QString& value);

// A text as the rule compares it: code points in lower case, trailing spaces
// dropped. Short texts stay in the object itself.
class foldedText
{
public:
    explicit foldedText(const QString& text);
    foldedText(const foldedText&) = delete;
    foldedText& operator=(const foldedText&) = delete;
    const char32_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    char32_t m_small[120];
    std::u32string m_large;
    const char32_t* m_data = m_small;
    size_t m_size = 0;
};

// One entry, read once for the in-memory test of many texts: equal, "word%",
// "%word" and "%word%" compare plainly; other patterns run the general
// wildcard match. The answers are filterEntryMatches()'s.
class filterEntryMatcher
{
public:
    explicit filterEntryMatcher(const QString& entry);
    bool matches(const QString& value) const { return matches(foldedText(value)); }
    bool matches(const foldedText& value) const;

private:
    enum Shape { Equal, Prefix, Suffix, Contains, Anything, General };
    Shape m_shape = Equal;
    std::u32string m_text; // the literal, or the whole pattern for General
};
