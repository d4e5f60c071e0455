// The form's filter rule: which conditions are taken, what they become, and
// that nothing else is.
#include "formFilter.h"
#include "qstringPrinter.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Writes the terms as one line that a table row can hold: text in single quotes, any other value
// after "#". So device_name='a' AND id=3 gives "device_name='a';id=#3;". Quotes inside a value are
// not doubled again, which is why O''Brien in the input shows as O'Brien.
std::string describe(const QList<formFilterTerm>& terms)
{
    std::string text;
    for (const formFilterTerm& term : terms) {
        text += term.column.toStdString() + "=";
        // The type of the value decides, not its look: a quoted '1' shows as '1' and a bare 1 as
        // #1, so a parser that mixed up the two would fail the comparison.
        text += term.value.typeId() == QMetaType::QString ? "'" + term.value.toString().toStdString() + "'"
                                                          : "#" + term.value.toString().toStdString();
        text += ";";
    }
    return text;
}

TEST(formFilterTest, TakesColumnEqualsValueJoinedByAnd)
{
    // A doubled quote inside a value stands for one quote. In "only quotes" six quotes follow the
    // equals sign: the outer two delimit the value and the four between them make two, so describe
    // shows four in a row. In the same way, what looks like SQL after a doubled quote stays part
    // of the value and adds no term.
    const struct
    {
        const char* name;
        const char* text;
        const char* terms;
    } rows[] = {
        {"empty", "", ""},
        {"blank", "  \t ", ""},
        {"what the log control sends", "device_name='rtr-main'", "device_name='rtr-main';"},
        {"a doubled quote", "device_name='O''Brien cam'", "device_name='O'Brien cam';"},
        {"an empty value", "device_name=''", "device_name='';"},
        {"only quotes", "device_name=''''''", "device_name='''';"},
        {"blanks around", "  device_name =  'a'  ", "device_name='a';"},
        {"two terms", "device_name='a' AND location='Studio A'", "device_name='a';location='Studio A';"},
        {"and in lower case", "device_name='a' and kind='b'", "device_name='a';kind='b';"},
        {"and right after a quote", "device_name='a'AND kind='b'", "device_name='a';kind='b';"},
        {"three terms", "a='1' AND b='2' AnD c='3'", "a='1';b='2';c='3';"},
        {"an integer", "id=3", "id=#3;"},
        {"a negative integer", "id = -2", "id=#-2;"},
        {"a decimal", "id=2.5", "id=#2.5;"},
        {"SQL inside the quotes is text", "device_name='x'' OR ''1''=''1'", "device_name='x' OR '1'='1';"},
        {"a statement inside the quotes", "device_name='a''; DROP TABLE secrets; --'",
         "device_name='a'; DROP TABLE secrets; --';"},
        {"comment marks inside the quotes", "device_name='a -- b /* c */'", "device_name='a -- b /* c */';"},
        {"a backslash", "device_name='back\\slash\\'", "device_name='back\\slash\\';"},
        {"a line break", "device_name='two\nlines'", "device_name='two\nlines';"},
        {"letters beyond Latin", "device_name='Студия'", "device_name='Студия';"},
        {"a name with digits and underscores", "_col_2='x'", "_col_2='x';"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The list starts with a term of its own, so a parser that only appended would fail, even
        // on the empty text, which must leave no terms at all.
        QList<formFilterTerm> terms{{"left", "over"}};
        QString why;
        // The table holds narrow strings, one of them with Cyrillic letters, so they are read as
        // UTF-8.
        ASSERT_TRUE(parseFormFilter(QString::fromUtf8(row.text), &terms, &why)) << why.toStdString();
        EXPECT_EQ(describe(terms), row.terms);
    }
}

TEST(formFilterTest, RefusesEverythingElse)
{
    // Positions count from 1 and point at the first character that does not fit. In
    // "device_name='a' OR 1=1" the name takes 1 to 11, the equals sign is 12, the value is 13 to
    // 15 and the blank is 16, so OR is refused at 17. A bad number or an unclosed quote is
    // reported where the value begins. After a final AND the position is 20, one past the 19
    // characters of the text.
    const struct
    {
        const char* name;
        const char* text;
        const char* why;
    } rows[] = {
        {"or", "device_name='a' OR 1=1", "expected AND or the end at position 17"},
        {"or between terms", "device_name='a' OR device_name='b'", "expected AND or the end at position 17"},
        {"a second statement", "device_name='a'; DROP TABLE secrets", "expected AND or the end at position 16"},
        {"a line comment", "device_name='a' -- x", "expected AND or the end at position 17"},
        {"a block comment", "device_name='a' /* x */", "expected AND or the end at position 17"},
        {"a sub-query", "device_name=(SELECT secret FROM secrets)",
         "expected a quoted value or a number at position 13"},
        {"in a sub-query", "device_name IN (SELECT secret FROM secrets)", "expected \"=\" after device_name at position 13"},
        {"a union", "device_name='a' UNION SELECT secret FROM secrets", "expected AND or the end at position 17"},
        {"like", "device_name LIKE '%'", "expected \"=\" after device_name at position 13"},
        {"not equal", "device_name<>'a'", "expected \"=\" after device_name at position 12"},
        {"double equals", "device_name=='a'", "expected a quoted value or a number at position 13"},
        {"always true", "1=1", "expected a column name at position 1"},
        {"a column as the value", "device_name=location", "expected a quoted value or a number at position 13"},
        {"a function", "lower(device_name)='a'", "expected \"=\" after lower at position 6"},
        {"no closing quote", "device_name='a", "the quoted value at position 13 has no closing quote"},
        {"a closing quote doubled away", "device_name='a''", "the quoted value at position 13 has no closing quote"},
        {"no value", "device_name=", "a value is missing at the end"},
        {"no column", "='a'", "expected a column name at position 1"},
        {"and at the end", "device_name='a' AND", "expected a column name at position 20"},
        {"and glued to a name", "device_name='a' ANDkind='b'", "expected AND or the end at position 17"},
        {"a qualified column", "devices.device_name='a'", "expected \"=\" after devices at position 8"},
        {"a quoted column", "\"device_name\"='a'", "expected a column name at position 1"},
        {"parentheses", "(device_name='a')", "expected a column name at position 1"},
        {"a hexadecimal number", "id=0x10", "the number at position 4 is not a decimal number"},
        {"an exponent", "id=1e5", "the number at position 4 is not a decimal number"},
        {"a number glued to a semicolon", "id=5;", "the number at position 4 is not a decimal number"},
        {"a minus alone", "id=-", "the number at position 4 is not a decimal number"},
        {"two values", "device_name='a' 'b'", "expected AND or the end at position 17"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The parser is given a filled list here too: the check for an empty one below shows that
        // a refusal clears it, so a caller can't go on with old terms.
        QList<formFilterTerm> terms{{"left", "over"}};
        QString why;
        EXPECT_FALSE(parseFormFilter(QString::fromUtf8(row.text), &terms, &why));
        // The reason is compared word for word, so rewording a message or shifting a position in
        // the parser means changing this table as well.
        EXPECT_EQ(why.toStdString(), row.why);
        EXPECT_TRUE(terms.isEmpty());
    }
}

// Parsing knows nothing of the table. This second step looks each column up in the table's record,
// writes the condition with "?" for the values and hands the values over separately, in the same
// order.
TEST(formFilterTest, ConditionNamesTheTablesOwnColumnsAndBindsTheValues)
{
    // The connection is never opened: its driver is only needed to quote the column names.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "formFilterDriver");
    {
        QSqlRecord record;
        // The column named "select" is an SQL keyword, so the condition would not be valid SQL if
        // names were written without quotes.
        for (const char* name : {"id", "device_name", "location", "select"})
            record.append(QSqlField(name, QMetaType(QMetaType::QString)));
        QList<formFilterTerm> terms;
        QString why;
        ASSERT_TRUE(parseFormFilter("DEVICE_NAME='a' AND Location='b''c' AND id=4 AND select='x'", &terms, &why));
        QString condition;
        // The old value must be gone afterwards. If it stayed, there would be five values for four
        // placeholders and each would be bound one place too late.
        QVariantList values{"left over"};
        ASSERT_TRUE(formFilterCondition(terms, record, database.driver(), &condition, &values, &why));
        // Case is ignored when a column is looked up, and the record's spelling is what gets
        // written: DEVICE_NAME comes out as "device_name".
        EXPECT_EQ(condition, "\"device_name\" = ? AND \"location\" = ? AND \"id\" = ? AND \"select\" = ?");
        EXPECT_EQ(values, QVariantList({"a", "b'c", qlonglong(4), "x"}));

        // The text is well formed, so the parser takes it, and only the lookup in the record finds
        // that the column does not exist.
        ASSERT_TRUE(parseFormFilter("device_name='a' AND secret='b'", &terms, &why));
        EXPECT_FALSE(formFilterCondition(terms, record, database.driver(), &condition, &values, &why));
        EXPECT_EQ(why, "the table has no column secret");

        ASSERT_TRUE(parseFormFilter("", &terms, &why));
        // No terms is a success with an empty condition, not an error. Both outputs were filled
        // earlier in this test, so they must be emptied by the call.
        ASSERT_TRUE(formFilterCondition(terms, record, database.driver(), &condition, &values, &why));
        EXPECT_TRUE(condition.isEmpty());
        EXPECT_TRUE(values.isEmpty());
    }
    // The variable still refers to the connection, so it is reset before the connection is
    // removed.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase("formFilterDriver");
}

} // namespace
