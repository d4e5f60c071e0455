/*
 * Turns the text of a record filter into column and value pairs, and those into a WHERE condition
 * with placeholders. parseFormFilter() drives a small left-to-right reader through name, equals
 * sign and value, again after each AND, and gives out terms only when the whole text fits.
 * formFilterCondition() then matches the terms against a table's record and builds the condition
 * together with its values, in the same order. Its results are set only at the end, so a refused
 * column leaves no half-built condition.
 */
#include "formFilter.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <QStringList>

namespace {
// ASCII letters only; QChar::isLetter() would also take accented letters and those of other
// scripts.
bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads the condition left to right; every step either takes what it
// expects or says what it found instead.
class reader
{
public:
    explicit reader(const QString& text)
        : m_text(text)
    {
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    bool atEnd() const { return m_at >= m_text.size(); }

    // Takes the longest run of name characters. On false nothing is consumed, so position() still
    // points at the character that did not fit.
    bool name(QString* name)
    {
        if (atEnd() || !isNameStart(m_text[m_at]))
            return false;
        const int start = m_at;
        while (m_at < m_text.size() && (isNameStart(m_text[m_at]) || isDigit(m_text[m_at])))
            ++m_at;
        *name = m_text.mid(start, m_at - start);
        return true;
    }

    bool equals()
    {
        if (atEnd() || m_text[m_at] != QLatin1Char('='))
            return false;
        ++m_at;
        return true;
    }

    // A quoted text or a number; false (with *why) for anything else.
    bool value(QVariant* value, QString* why)
    {
        if (atEnd()) {
            *why = QStringLiteral("a value is missing at the end");
            return false;
        }
        if (m_text[m_at] == QLatin1Char('\''))
            return literal(value, why);
        if (isDigit(m_text[m_at]) || m_text[m_at] == QLatin1Char('-'))
            return number(value, why);
        *why = QStringLiteral("expected a quoted value or a number at position %1").arg(m_at + 1);
        return false;
    }

    // AND as a word of its own, in any letter case.
    bool andWord()
    {
        // Near the end mid() yields a shorter text, which cannot match, so no bounds check is
        // needed.
        if (m_text.mid(m_at, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            return false;
        const int after = m_at + 3;
        // The word has to stop here: "android" is no AND. A quote may follow directly, but is then
        // refused where the next column name is expected.
        if (after < m_text.size() && !m_text[after].isSpace() && m_text[after] != QLatin1Char('\''))
            return false;
        m_at = after;
        return true;
    }

    // Counted from one, for the messages.
    int position() const { return m_at + 1; }

private:
    bool literal(QVariant* value, QString* why)
    {
        const int start = m_at;
        QString text;
        ++m_at;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at++];
            if (c != QLatin1Char('\'')) {
                text.append(c);
                continue;
            }
            // Two quotes in a row stand for one, so 'it''s' gives it's. A quote on its own ends
            // the value, with m_at already behind it.
            if (m_at < m_text.size() && m_text[m_at] == QLatin1Char('\'')) {
                text.append(c);
                ++m_at;
                continue;
            }
            *value = text;
            return true;
        }
        *why = QStringLiteral("the quoted value at position %1 has no closing quote").arg(start + 1);
        return false;
    }

    bool number(QVariant* value, QString* why)
    {
        const int start = m_at;
        if (m_text[m_at] == QLatin1Char('-'))
            ++m_at;
        const int digits = m_at;
        while (m_at < m_text.size() && isDigit(m_text[m_at]))
            ++m_at;
        bool fraction = false;
        if (m_at < m_text.size() && m_text[m_at] == QLatin1Char('.')) {
            fraction = true;
            ++m_at;
            while (m_at < m_text.size() && isDigit(m_text[m_at]))
                ++m_at;
        }
        const QString text = m_text.mid(start, m_at - start);
        const bool ends = atEnd() || m_text[m_at].isSpace();
        // A digit has to come first (after any minus) and a blank or the end last, so "-", "-.5",
        // "12abc" and "1e5" are refused.
        bool ok = m_at > digits && isDigit(m_text[digits]) && ends;
        if (ok && fraction) {
            const double number = text.toDouble(&ok);
            *value = number;
        } else if (ok) {
            // A whole number beyond the 64-bit range clears ok and is refused rather than rounded.
            const qlonglong number = text.toLongLong(&ok);
            *value = number;
        }
        if (!ok)
            *why = QStringLiteral("the number at position %1 is not a decimal number").arg(start + 1);
        return ok;
    }

    // A reference, not a copy: the text has to outlive the reader.
    const QString& m_text;
    int m_at = 0;
};
}

bool parseFormFilter(const QString& text, QList<formFilterTerm>* terms, QString* why)
{
    terms->clear();
    reader in(text);
    in.skipBlanks();
    if (in.atEnd())
        return true;
    QList<formFilterTerm> found;
    for (;;) {
        formFilterTerm term;
        if (!in.name(&term.column)) {
            *why = QStringLiteral("expected a column name at position %1").arg(in.position());
            return false;
        }
        in.skipBlanks();
        if (!in.equals()) {
            *why = QStringLiteral("expected \"=\" after %1 at position %2").arg(term.column).arg(in.position());
            return false;
        }
        in.skipBlanks();
        if (!in.value(&term.value, why))
            return false;
        found.append(term);
        in.skipBlanks();
        if (in.atEnd())
            break;
        if (!in.andWord()) {
            *why = QStringLiteral("expected AND or the end at position %1").arg(in.position());
            return false;
        }
        // The loop now needs another name, so a condition ending in AND is refused.
        in.skipBlanks();
    }
    *terms = found;
    return true;
}

// No terms give an empty condition, no values and true.
bool formFilterCondition(const QList<formFilterTerm>& terms, const QSqlRecord& record, const QSqlDriver* driver,
                         QString* condition, QVariantList* values, QString* why)
{
    QStringList parts;
    QVariantList bound;
    for (const formFilterTerm& term : terms) {
        // indexOf() ignores letter case and fieldName() gives the table's spelling: DEVICE_NAME in
        // the text becomes device_name if the table has it so.
        const int field = record.indexOf(term.column);
        if (field < 0) {
            *why = QStringLiteral("the table has no column %1").arg(term.column);
            return false;
        }
        parts.append(driver->escapeIdentifier(record.fieldName(field), QSqlDriver::FieldName)
                     + QLatin1String(" = ?"));
        // Kept in step with parts, so the n-th placeholder gets the n-th value.
        bound.append(term.value);
    }
    *condition = parts.join(QLatin1String(" AND "));
    *values = bound;
    return true;
}
