// Loads filtered by text through the trigram index that take the newest (or
// oldest) candidates inside the index lookup: the same rows as the plain
// query, on a log whose row ids follow time and on logs whose ids do not
// (written out of order, a late row, a row whose time changed), and the
// order table that tells them apart.
#include "dbConnection.h"
#include "logDatabase.h"
#include "logFilter.h"
#include "logQueryText.h"
#include "logTextLookup.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

// Three of the seven contain "lock lost" in some letter case, which makes 172 of the 400 entries,
// far more than the 25 the loads below ask for.
const QStringList texts = {"Servo lock lost", "Tape ejected", "GPS antenna fault", "gps ANTENNA fault - acknowledged",
                           "SERVO LOCK LOST - acknowledged", "Head clog warning", "servo Lock Lost  "};

// 400 entries a second apart, each with its own milliseconds, oldest first.
QList<logEntry> timeOrdered()
{
    QList<logEntry> entries;
    const QDateTime first(QDate(2024, 3, 7), QTime(8, 0));
    for (int i = 0; i < 400; ++i) {
        logEntry e;
        e.when = first.addSecs(i);
        // The milliseconds do not rise with time: entry 27 has 999 and entry 28 has 36. An order
        // by milliseconds before seconds would show at once.
        e.msec = (i * 37) % 1000;
        e.process = QString("proc_%1").arg(i % 3);
        e.device = QString("DEV_%1").arg(i % 4);
        e.group = "ops";
        e.level = 1 + i % 5;
        e.state = i % 7;
        // The number makes each text unique, so a line of a load points to one entry.
        e.text = texts[i % texts.size()] + QString(" %1").arg(i);
        entries.append(e);
    }
    return entries;
}

class logTextNewestTest : public ::testing::Test
{
protected:
    // How a log file is written; `followsTime` is what its order table says.
    struct logCase
    {
        const char* name;
        bool followsTime;
        // Gets the database already open, and gives false as soon as one of its steps fails.
        std::function<bool(logDatabase&)> write;
    };

    static std::vector<logCase> logCases()
    {
        return {
            {"written in time order, indexed first", true,
             [](logDatabase& d) { return d.addTextIndex() && d.write(timeOrdered()); }},
            {"written in time order, indexed after", true,
             [](logDatabase& d) { return d.write(timeOrdered()) && d.addTextIndex(); }},
            {"written out of order, indexed after", false,
             [](logDatabase& d) {
                 QList<logEntry> shuffled = timeOrdered();
                 // A fixed seed, so that a failure can be repeated.
                 std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
                 return d.write(shuffled) && d.addTextIndex();
             }},
            {"a late row after the index", false,
             [](logDatabase& d) {
                 QList<logEntry> entries = timeOrdered();
                 // Entry 200, of 08:03:20, is written last and gets the highest id. The index is
                 // already there, so the order table has to change with this one write.
                 const logEntry late = entries.takeAt(200);
                 return d.addTextIndex() && d.write(entries) && d.write(late);
             }},
            {"a row's time changed", false,
             [](logDatabase& d) {
                 // The update runs on the connection the test opened as "newest-writer", so the
                 // two names must stay the same. Row 3 was the third oldest and becomes the
                 // newest, while its id stays low.
                 return d.addTextIndex() && d.write(timeOrdered())
                     && QSqlQuery(QSqlDatabase::database("newest-writer"))
                            .exec("UPDATE historical_log SET date_time='2030-01-01 00:00:00' WHERE id=3");
             }},
        };
    }

    static std::unique_ptr<dbConnection> connect(const QString& file)
    {
        auto connection = std::make_unique<dbConnection>(false, QString(), nullptr);
        connection->mainSettings = dbConnectionSettings{true, QStringLiteral("QSQLITE"), file, {}, {}, {}};
        connection->start();
        connection->wait();
        EXPECT_TRUE(connection->openDatabase().isValid());
        return connection;
    }

    // The rows of the load, in its order, as "date,msec,text".
    static QStringList load(dbConnection& connection, const QString& sql)
    {
        QSqlQuery query(connection.openDatabase());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        QStringList rows;
        // Columns 0, 1 and 6 are date, milliseconds and text in the text of logQueryText(); a
        // query written by hand must keep to these positions. The rows go into a list, so a wrong
        // order fails as well as a wrong row.
        while (query.next())
            rows.append(query.value(0).toString() + ',' + query.value(1).toString() + ',' + query.value(6).toString());
        return rows;
    }

    QTemporaryDir dir;
};

TEST_F(logTextNewestTest, TheLookupsRowsAreThePlainQuerys)
{
    // The matches outnumber the limit in the last filter too: the clog warnings from 08:01:00 to
    // 08:05:00 are entries 61, 68 and so on to 299, which makes 35.
    const QList<QStringList> filters = {
        {"Filter.Text.set=%lock lost%"},
        {"Filter.Text.set=%antenna fault%", "Filter.Devices.set=DEV_1;DEV_2"},
        {"Filter.Text.set=%lock lost%;Tape ejected%"},
        {"Filter.Text.set=%antenna%", "Filter.Level.Info=false", "Filter.Level.Minor.Warning=false"},
        {"Filter.Text.set=%clog%", "Filter.DateTime.Between=2024-03-07 08:01:00 + 2024-03-07 08:05:00"},
    };
    int caseNumber = 0;
    for (const logCase& written : logCases()) {
        SCOPED_TRACE(written.name);
        const QString file = dir.filePath(QString("log%1.sqlite").arg(caseNumber++));
        {
            // The writer is closed at the end of the block, before the reading connection is
            // opened.
            logDatabase database("newest-writer");
            ASSERT_TRUE(database.open(file, true) && written.write(database)) << database.lastError().toStdString();
        }
        const std::unique_ptr<dbConnection> connection = connect(file);
        ASSERT_EQ(connection->logTextIndex(), "historical_log_text");
        {
            QSqlQuery order(connection->openDatabase());
            ASSERT_TRUE(order.exec("SELECT follows_time FROM historical_log_text_order") && order.next());
            // This value decides whether the lookup may stop at the newest ids, so it is checked
            // apart from the rows, which could be right by chance.
            EXPECT_EQ(order.value(0).toBool(), written.followsTime);
            EXPECT_FALSE(order.next()) << "one row";
        }
        for (const QStringList& commands : filters) {
            SCOPED_TRACE(commands.join(" | ").toStdString());
            logFilter filter;
            for (const QString& command : commands)
                ASSERT_TRUE(filter.applyCommand(command));
            // True asks for the newest 25 and false for the oldest 25; logQueryNewest() turns that
            // into the sign of its result.
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(ascending ? "newest" : "oldest");
                logQuerySettings settings;
                settings.driverName = "QSQLITE";
                settings.sortAscending = ascending;
                settings.maxShow = 25;
                const int newest = logQueryNewest(settings);
                const QString indexed = logQueryText(
                    settings, filter.whereClause("log", true, "QSQLITE", connection->logTextIndex(), newest));
                // Makes sure the limited lookup is in the query; without it the comparison below
                // would set the plain query against itself.
                ASSERT_TRUE(indexed.contains("ORDER BY t.rowid")) << indexed.toStdString();
                const QStringList plain = load(*connection, logQueryText(settings, filter.whereClause("log", true, "QSQLITE")));
                // Two empty loads would be equal too.
                EXPECT_FALSE(plain.isEmpty());
                EXPECT_EQ(load(*connection, indexed), plain);
            }
        }
    }
}

// Where the ids do not follow time, the newest candidates by id are not the
// newest entries: the lookup must not stop at them.
TEST_F(logTextNewestTest, NewestByIdIsNotNewestByTimeInAShuffledLog)
{
    const QString file = dir.filePath("shuffled.sqlite");
    {
        logDatabase database("newest-writer");
        QList<logEntry> shuffled = timeOrdered();
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        ASSERT_TRUE(database.open(file, true) && database.write(shuffled) && database.addTextIndex());
    }
    const std::unique_ptr<dbConnection> connection = connect(file);
    // Takes the 25 highest ids among the matches and sorts them by time afterwards. The zeros fill
    // columns 2 to 5, so that the text is in column 6, where load() reads it.
    const QString byId = "SELECT date_time, mSec, 0, 0, 0, 0, text FROM historical_log WHERE id IN (SELECT rowid FROM "
                         "historical_log_text WHERE text LIKE '%lock lost%' ORDER BY rowid DESC LIMIT 25) "
                         "ORDER BY date_time desc, mSec desc";
    const QString byTime = "SELECT date_time, mSec, 0, 0, 0, 0, text FROM historical_log WHERE text LIKE '%lock lost%' "
                           "ORDER BY date_time desc, mSec desc LIMIT 25";
    // Shows that this shuffle really parts the two orders, so the shuffled case of the test above
    // cannot pass with a lookup that goes by id alone.
    EXPECT_NE(load(*connection, byId), load(*connection, byTime));
}

TEST(logTextLookup, TheConditionForEachShapeOfLoad)
{
    // Refers to alias c, the log inside the lookup. The filter has to apply there, before the
    // LIMIT: otherwise rows it rejects would use up the limit and matching ones would be missing.
    const QString conditions = "(LOWER(RTRIM(c.text)) LIKE LOWER('%abc%'))";
    // Switches the second half of the union. If the order table says the ids follow time,
    // rowid<=-1 matches none of the log's rows; if not, the bound is the largest 64-bit number and
    // all candidates come in. An order table without rows gives a null MIN, which also takes the
    // ELSE.
    const QString guard = "rowid<=CASE WHEN (SELECT MIN(follows_time) FROM idx_order) THEN -1 ELSE "
                          "9223372036854775807 END";
    const struct
    {
        const char* name;
        QStringList entries;
        // The sign gives the direction and the size the limit: 500 becomes DESC LIMIT 500, -20
        // becomes ASC LIMIT 20, and 0 gives no condition. With two entries each has the full limit
        // of its own, since all of the newest five may match the same entry.
        int newest;
        QString condition;
    } cases[] = {
        {"the newest", {"%abc%"}, 500,
         "log.id IN (SELECT id FROM (SELECT c.id AS id FROM idx t JOIN historical_log c ON c.id=t.rowid WHERE t.text "
         "LIKE '%abc%' AND " + conditions + " ORDER BY t.rowid DESC LIMIT 500) UNION SELECT rowid FROM idx WHERE "
         "text LIKE '%abc%' AND " + guard + ")"},
        {"the oldest", {"%abc%"}, -20,
         "log.id IN (SELECT id FROM (SELECT c.id AS id FROM idx t JOIN historical_log c ON c.id=t.rowid WHERE t.text "
         "LIKE '%abc%' AND " + conditions + " ORDER BY t.rowid ASC LIMIT 20) UNION SELECT rowid FROM idx WHERE "
         "text LIKE '%abc%' AND " + guard + ")"},
        {"two entries", {"%abc%", "x%xyz"}, 5,
         "log.id IN (SELECT id FROM (SELECT c.id AS id FROM idx t JOIN historical_log c ON c.id=t.rowid WHERE t.text "
         "LIKE '%abc%' AND " + conditions + " ORDER BY t.rowid DESC LIMIT 5) UNION SELECT id FROM (SELECT c.id AS id "
         "FROM idx t JOIN historical_log c ON c.id=t.rowid WHERE t.text LIKE 'x%xyz%' AND " + conditions
             + " ORDER BY t.rowid DESC LIMIT 5) UNION SELECT rowid FROM idx WHERE text LIKE '%abc%' AND " + guard
             + " UNION SELECT rowid FROM idx WHERE text LIKE 'x%xyz%' AND " + guard + ")"},
        {"ordered by another column", {"%abc%"}, 0, ""},
        {"an entry the index cannot look up", {"%abc%", "%ab%"}, 500, ""},
        {"a quote", {"%it's down%"}, 1,
         "log.id IN (SELECT id FROM (SELECT c.id AS id FROM idx t JOIN historical_log c ON c.id=t.rowid WHERE t.text "
         "LIKE '%it''s down%' AND " + conditions + " ORDER BY t.rowid DESC LIMIT 1) UNION SELECT rowid FROM idx WHERE "
         "text LIKE '%it''s down%' AND " + guard + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textIndexNewestCondition("log.id", "idx", c.entries, conditions, c.newest).toStdString(),
                  c.condition.toStdString());
    }

    // Only a load by date and time reads the newest or oldest.
    logQuerySettings settings;
    // The settings start out ordered by date and time with the newest wanted, so the limit comes
    // back as it is.
    settings.maxShow = 300;
    EXPECT_EQ(logQueryNewest(settings), 300);
    settings.sortAscending = false;
    EXPECT_EQ(logQueryNewest(settings), -300);
    settings.orderBy = "Device";
    // In an order by device the highest ids say nothing about which rows come first. The zero
    // leads to the empty condition of the case above.
    EXPECT_EQ(logQueryNewest(settings), 0);
}

} // namespace
