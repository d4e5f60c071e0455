// The filter's SQL condition and its in-memory test select the same rows of
// a real SQLite log database, and SQLite's lower() folds every letter.
#include "logFilter.h"
#include "sqlLogTable.h"
#include "sqliteLower.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {
// The same rows are kept in memory and written to the database, so a filter can be judged on both
// sides by the ids it selects. The connection is held by name only: a handle kept as a member
// would still exist when TearDown removes the connection.
class logFilterSqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            // The block ends the handle's life here; later code fetches its own through db().
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "filterAgreement");
            database.setDatabaseName(dir.path() + "/log.db");
            ASSERT_TRUE(database.open());
            // As the connection worker does for every SQLite connection.
            ASSERT_TRUE(registerSqliteLower(database));
        }
        rows = sampleLogRows();
        QString error;
        ASSERT_TRUE(createLogTables(db(), rows, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        QSqlDatabase::database("filterAgreement").close();
        QSqlDatabase::removeDatabase("filterAgreement");
    }
    static QSqlDatabase db() { return QSqlDatabase::database("filterAgreement"); }

    QTemporaryDir dir;
    QList<logRow> rows;
};

// A QSet has no fixed order, so the ids are sorted to make equal sets give equal text: 7 and 2
// become "2 7 ". A failed comparison then shows the ids themselves.
std::string describe(const QSet<int>& ids)
{
    QList<int> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (int id : sorted)
        text += std::to_string(id) + " ";
    return text;
}

TEST_F(logFilterSqlTest, ConditionAndInMemoryTestAgree)
{
    int selective = 0;
    for (const QStringList& commands : filterTable()) {
        logFilter filter;
        for (const QString& command : commands)
            filter.applyCommand(command);
        // The in-memory answer is worked out once and serves as the measure for both SQL forms,
        // historical and not.
        const QSet<int> expected = matchingIds(filter, rows);
        for (const bool historical : {true, false}) {
            QSet<int> selected;
            QString error;
            ASSERT_TRUE(selectedIds(db(), filter, historical, &selected, &error))
                << commands.join(" | ").toStdString() << ": " << error.toStdString();
            EXPECT_EQ(describe(selected), describe(expected)) << commands.join(" | ").toStdString();
        }
        // Counts the filters that select some rows but not all, since agreement on nothing or on
        // everything would prove little.
        if (!expected.isEmpty() && expected.size() < rows.size())
            ++selective;
    }
    // The table is meant to tell rows apart, not to select all or nothing.
    EXPECT_GT(selective, 40);

    // No entry changed the database.
    QSqlQuery count(db());
    // Had text from a filter run as a statement of its own, rows could be lost or added, and the
    // count would differ.
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM historical_log"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), rows.size());
}

// Many entries share a device, a text or a moment: every order the control
// offers picks the same rows, whatever the row limit cuts through.
TEST_F(logFilterSqlTest, EveryOrderPicksTheSameRows)
{
    const QList<logRow> tied = rows + tiedLogRows(rows.size() + 1);
    QString error;
    ASSERT_TRUE(createLogTables(db(), tied, &error)) << error.toStdString();
    const QStringList disagreements = loadDisagreements(db(), tied);
    EXPECT_TRUE(disagreements.isEmpty()) << disagreements.join("\n").toStdString();
}

TEST_F(logFilterSqlTest, LowerFoldsEveryLetter)
{
    QSqlQuery query(db());
    // SQLite's built-in lower() folds ASCII letters only, so the first value shows that the
    // replacement is in use. The others hold its edge cases: NULL stays NULL, a number comes back
    // as text and an empty string stays empty.
    ASSERT_TRUE(query.exec("SELECT lower('СТУДИЯ Störung CAFÉ ẞ'), lower(NULL) IS NULL, lower(42), lower('')"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString().toStdString(), "студия störung café ß");
    EXPECT_EQ(query.value(1).toInt(), 1);
    EXPECT_EQ(query.value(2).toString(), "42");
    EXPECT_EQ(query.value(3).toString(), "");

    // Only SQLite connections take it.
    EXPECT_FALSE(registerSqliteLower(QSqlDatabase()));
}

TEST_F(logFilterSqlTest, QuoteAndBackslashEntriesSelectTheirRowOnly)
{
    // In these C++ strings "\\" is a single backslash. The entries put quotes and backslashes at
    // the start, in the middle and at the end, where wrong escaping would break the condition or
    // change what it selects.
    const struct
    {
        const char* command;
        const char* device;
    } cases[] = {
        {"Filter.Devices.set=O'Brien", "O'Brien"},
        {"Filter.Devices.set=back\\slash", "back\\slash"},
        {"Filter.Devices.set=end\\", "end\\"},
        {"Filter.Devices.set=quote\\'mix", "quote\\'mix"},
        {"Filter.Devices.set=\\", "\\"},
        {"Filter.Devices.set='", "'"},
        {"Filter.Devices.add=x\\' OR 1=1 --", "x\\' OR 1=1 --"},
    };
    for (const auto& c : cases) {
        logFilter filter;
        ASSERT_TRUE(filter.applyCommand(c.command));
        QSet<int> selected;
        QString error;
        ASSERT_TRUE(selectedIds(db(), filter, true, &selected, &error)) << error.toStdString();
        // The expected rows come from a plain comparison of device names, not from the filter's
        // own matching, so a mistake shared by the SQL and the in-memory test would still show.
        QSet<int> expected;
        for (const logRow& row : rows)
            if (row.device == QString(c.device).trimmed())
                expected.insert(row.id);
        EXPECT_EQ(describe(selected), describe(expected)) << c.command;
        // Without this, a device missing from the sample rows would pass as two empty sets.
        EXPECT_FALSE(expected.isEmpty()) << c.command;
    }
}
}

namespace {
// Days back at the ends of its range: the reply keeps the number as sent, and
// the database and the live entries still agree on the rows.
TEST_F(logFilterSqlTest, DaysBackAtTheEndsOfItsRange)
{
    // The first two values are the ends of a signed 32-bit integer. 3000000 days are about 8200
    // years, so that bound has a five-digit year, which as text sorts before "2024". 1000000 days
    // are about 2700 years, which leads back before year 1. With -1 the bound is tomorrow, so the
    // row of today at midnight falls out.
    const struct
    {
        const char* name;
        const char* days;
        bool showsToday; // the row dated today at midnight
    } cases[] = {
        {"most negative: the bound lies ages ahead", "-2147483648", false},
        {"largest: the bound lies ages back", "2147483647", true},
        {"one day ahead", "-1", false},
        {"ahead beyond four-digit years", "-3000000", false},
        {"back beyond four-digit years", "1000000", true},
        {"a week back", "7", true},
    };
    for (const auto& c : cases) {
        logFilter filter;
        ASSERT_TRUE(filter.applyCommand(QString("Filter.Date.DaysBack=") + c.days)) << c.name;
        QString reply;
        ASSERT_TRUE(filter.queryValue("Filter.Date.DaysBack", reply));
        EXPECT_EQ(reply, QString("Filter.Date.DaysBack=") + c.days) << c.name;
        QString block;
        filter.appendSettings(block);
        // The settings block must give the number back unchanged as well, as one line with its
        // line break, so a value limited to a smaller range on the way in would be noticed.
        EXPECT_EQ(block, QString("Filter.Date.DaysBack=") + c.days + "\n") << c.name;

        const QSet<int> expected = matchingIds(filter, rows);
        QSet<int> selected;
        QString error;
        ASSERT_TRUE(selectedIds(db(), filter, true, &selected, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(describe(selected), describe(expected)) << c.name;

        int today = -1;
        for (const logRow& row : rows)
            if (row.text == "today")
                today = row.id;
        // If the row were not found, the id would stay -1, which no set contains, and the cases
        // that expect false would pass without testing anything.
        ASSERT_NE(today, -1);
        // Agreement alone would also hold if both sides were wrong in the same way, so one known
        // row is checked against a fixed answer.
        EXPECT_EQ(expected.contains(today), c.showsToday) << c.name;
    }
}
}
