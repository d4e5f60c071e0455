// Loads filtered by text on a log database with the trigram index of its
// texts and on one without: the connection worker finds the index once per
// connection, the condition narrows by it, and both select the same rows as
// the in-memory test; without the index the condition is the plain one.
#include "dbConnection.h"
#include "demoLogMix.h"
#include "filterEntry.h"
#include "logDatabase.h"
#include "logFilter.h"
#include "sqlLogTable.h"
#include "sqliteLower.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QVariant>
#include <gtest/gtest.h>

namespace {
// The row's id is not carried over: the database numbers the rows itself as they are written,
// which inMemory() has to follow.
logEntry entryOf(const logRow& row)
{
    logEntry entry;
    entry.when = row.dateTime;
    entry.msec = row.msec;
    entry.level = row.level;
    entry.state = row.state;
    entry.device = row.device;
    entry.process = row.process;
    entry.group = row.group;
    entry.text = row.text;
    return entry;
}

// Texts beyond the sample rows': letter case in and beyond ASCII, characters
// that lower to ASCII letters, trailing spaces, runs shorter than three.
QList<logRow> textRows()
{
    QList<logRow> rows = sampleLogRows();
    // Several texts come in pairs that part a right match from a near one: "a_b_c_d" and "aXbYcZd"
    // for an underscore taken as a wildcard, "50% done" and "50 done" for an escaped percent sign,
    // the Kelvin sign and a plain k for lowering.
    const QStringList texts = {
        "Servo lock lost",       "SERVO LOCK LOST - acknowledged", "servo locked",   "Tape ejected  ",
        "\u212Aelvin probe",     "kelvin probe",                   "İnternet down",  "internet down",
        "ΣΕΡΒΟ ΧΑΘΗΚΕ",          "σερβο χαθηκε",                   "ab",             "Ab cd",
        "50% done",              "50 done",                        "a_b_c_d",        "aXbYcZd",
        "GPS antenna fault",     "gps ANTENNA fault - acknowledged", "夜班控制台告警", "Ünterbrechung",
    };
    const QDateTime start(QDate(2024, 4, 1), QTime(8, 0, 0));
    for (const QString& text : texts) {
        // Continues the numbering by position after the sample rows. The id also drives the time
        // and the two numbers: 1 + id % 5 runs through 1 to 5 and id % 7 through 0 to 6, so the
        // added rows are not alike to filters that combine text with other conditions.
        const int id = rows.size() + 1;
        rows.append({id, start.addSecs(id), 1 + id % 5, id % 7, "DEV", "proc", "ops", text});
    }
    return rows;
}

// A log database as a log driver writes it, with or without the text index.
bool writeLog(const QString& file, const QList<logRow>& rows, bool textIndex, QString* error)
{
    // The file is part of the name, so the writers of different files do not share one.
    logDatabase database("writer-" + file);
    QList<logEntry> entries;
    for (const logRow& row : rows)
        entries.append(entryOf(row));
    // With the index added before some of the rows, the triggers fill it
    // with those and the rebuild with the others.
    const qsizetype half = entries.size() / 2;
    // The chain stops at the first step that fails, and the error is handed out either way.
    // Without the index the two halves are simply written one after the other, so both kinds of
    // file hold the same rows under the same ids.
    const bool ok = database.open(file, true) && database.write(entries.mid(0, half))
        && (!textIndex || database.addTextIndex()) && database.write(entries.mid(half));
    *error = database.lastError();
    return ok;
}

// A QSet has no fixed order, so the ids are sorted first: equal sets then give equal strings, and
// a failure shows the ids in a form that can be read side by side.
std::string describe(const QSet<int>& ids)
{
    QList<int> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (int id : sorted)
        text += std::to_string(id) + " ";
    return text;
}

// Holds two files with the same rows, one with the text index and one without, so that a
// difference between their results can come from the index alone. A new fixture is made for each
// test, and with it a new directory.
class logTextIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rows = textRows();
        QString error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
        // files being complete.
        ASSERT_TRUE(writeLog(indexedFile(), rows, true, &error)) << error.toStdString();
        ASSERT_TRUE(writeLog(plainFile(), rows, false, &error)) << error.toStdString();
    }

    QString indexedFile() const { return dir.filePath("indexed.sqlite"); }
    QString plainFile() const { return dir.filePath("plain.sqlite"); }

    // The connection worker's connection to a file.
    static std::unique_ptr<dbConnection> connect(const QString& file)
    {
        // The settings go in before start(), and wait() comes back before the connection is used,
        // so what the worker found out about the file is settled when a test reads logTextIndex().
        auto connection = std::make_unique<dbConnection>(false, QString(), nullptr);
        connection->mainSettings = dbConnectionSettings{true, QStringLiteral("QSQLITE"), file, {}, {}, {}};
        connection->start();
        connection->wait();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has one to return.
        EXPECT_TRUE(connection->openDatabase().isValid());
        return connection;
    }

    // The ids the history query selects through the connection, as the log
    // control builds its condition for it.
    static QSet<int> selected(dbConnection& connection, const logFilter& filter, QString* where)
    {
        *where = filter.whereClause("log", true, connection.driverName(), connection.logTextIndex());
        QSqlQuery query(connection.openDatabase());
        // The alias log must be the name handed to whereClause(), as the condition refers to its
        // columns through it.
        const QString text = "SELECT log.id FROM historical_log log " + *where;
        EXPECT_TRUE(query.exec(text)) << text.toStdString() << ": " << query.lastError().text().toStdString();
        // Kept as a set: these tests ask which rows are selected, not in what order.
        QSet<int> ids;
        while (query.next())
            ids.insert(query.value(0).toInt());
        return ids;
    }

    // Ids of logDatabase's rows are their order of writing, from 1.
    QSet<int> inMemory(const logFilter& filter) const
    {
        // A copy is numbered by position, whatever ids the sample rows carry, so that the ids from
        // matchingIds() can be compared directly with those the databases gave.
        QList<logRow> numbered = rows;
        for (int i = 0; i < numbered.size(); ++i)
            numbered[i].id = i + 1;
        return matchingIds(filter, numbered);
    }

    QTemporaryDir dir;
    QList<logRow> rows;
};

TEST_F(logTextIndexTest, TheWorkerFindsTheIndexOncePerConnection)
{
    EXPECT_EQ(connect(indexedFile())->logTextIndex(), "historical_log_text");
    EXPECT_EQ(connect(plainFile())->logTextIndex(), "");

    // Not the log's index: another table of that name, or one without the
    // triggers that keep it in step.
    const struct
    {
        const char* name;
        QStringList statements;
    } others[] = {
        {"an ordinary table", {"CREATE TABLE historical_log_text (text TEXT)"}},
        {"no triggers",
         {"CREATE VIRTUAL TABLE historical_log_text USING fts5(text, content='historical_log', content_rowid='id', "
          "tokenize='trigram')"}},
        {"words, not runs of three",
         {"CREATE VIRTUAL TABLE historical_log_text USING fts5(text, content='historical_log', content_rowid='id')"}},
    };
    // An index that is out of step would hide rows from a filter, so a table that has merely the
    // right name must yield an empty string. Without triggers, rows written later would be
    // missing; without the trigram tokenizer, a run inside a word could not be looked up.
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        // The pointer difference is the position in the array, so the cases get the files other0,
        // other1 and other2.
        const QString file = dir.filePath(QString("other%1.sqlite").arg(&other - others));
        QString error;
        ASSERT_TRUE(writeLog(file, rows.mid(0, 3), false, &error)) << error.toStdString();
        {
            // The database and query objects must be gone before removeDatabase(), which otherwise
            // finds the connection still in use; hence the block.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "other");
            database.setDatabaseName(file);
            ASSERT_TRUE(database.open());
            QSqlQuery query(database);
            for (const QString& statement : other.statements)
                ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
            // The check is asked directly first, and below through the worker's connection, which
            // must come to the same answer.
            EXPECT_EQ(sqliteLogTextIndex(database), "");
            database.close();
        }
        QSqlDatabase::removeDatabase("other");
        EXPECT_EQ(connect(file)->logTextIndex(), "");
    }
}

TEST_F(logTextIndexTest, BothFilesSelectTheRowsOfTheInMemoryTest)
{
    const std::unique_ptr<dbConnection> indexed = connect(indexedFile());
    const std::unique_ptr<dbConnection> plain = connect(plainFile());
    // Without an index both connections would build the plain condition, and the comparison would
    // show nothing.
    ASSERT_FALSE(indexed->logTextIndex().isEmpty());

    // Entries for the places where the index and the exact test could part: letter case, trailing
    // spaces, letters beyond ASCII that lower into it, wildcards inside a run, escaped wildcards,
    // runs that are too short, and quotes. A semicolon separates the entries of one list.
    QList<QStringList> table = {
        {"Filter.Text.set=%lock%"},
        {"Filter.Text.set=servo lock lost"},
        {"Filter.Text.set=Tape ejected"},
        {"Filter.Text.set=%LOCK LOST%"},
        {"Filter.Text.set=servo%"},
        {"Filter.Text.set=%acknowledged"},
        {"Filter.Text.set=%kelvin%"},
        {"Filter.Text.set=kelvin probe"},
        {"Filter.Text.set=%internet%"},
        {"Filter.Text.set=İnternet down"},
        {"Filter.Text.set=%σερβο%"},
        {"Filter.Text.set=ΣΕΡΒΟ%"},
        {"Filter.Text.set=%ab%"},
        {"Filter.Text.set=a_b_c_d"},
        {"Filter.Text.set=%50\\%%"},
        {"Filter.Text.set=50%done"},
        {"Filter.Text.set=%控制台%"},
        {"Filter.Text.set=%ünter%"},
        {"Filter.Text.set=%antenna fault%;%lock lost%"},
        {"Filter.Text.set=%antenna fault%;%ab"},
        {"Filter.Text.set=%x' OR '1'='1%"},
        {"Filter.Text.set=%'; DROP TABLE historical_log; --%"},
        {"Filter.Text.set=%\\'%"},
        {"Filter.Text.set=%lock%", "Filter.Devices.set=DEV", "Filter.Level.Info=false"},
    };
    // Adds the filters of the shared table that have a text part; the others could not narrow.
    for (const QStringList& commands : filterTable()) {
        if (commands.join(' ').contains("Filter.Text"))
            table.append(commands);
    }
    int narrowed = 0;
    for (const QStringList& commands : table) {
        SCOPED_TRACE(commands.join(" | ").toStdString());
        logFilter filter;
        for (const QString& command : commands)
            filter.applyCommand(command);
        QString indexedWhere, plainWhere;
        const QSet<int> byIndex = selected(*indexed, filter, &indexedWhere);
        const QSet<int> byScan = selected(*plain, filter, &plainWhere);
        // The in-memory result is the reference for both queries, so a mistake that the two
        // conditions have in common shows too.
        EXPECT_EQ(describe(byIndex), describe(inMemory(filter))) << indexedWhere.toStdString();
        EXPECT_EQ(describe(byScan), describe(inMemory(filter)));
        EXPECT_EQ(plainWhere, filter.whereClause("log", true, "QSQLITE"));
        if (filter.devices.isEmpty() && filter.groups.isEmpty() && filter.processes.isEmpty())
            EXPECT_EQ(plainWhere, filter.whereClause("log", true)) << "the standard condition";
        // Not all filters narrow: %ab% has no run of three characters, so its condition stays the
        // plain one even with the index.
        if (indexedWhere != plainWhere) {
            ++narrowed;
            // The plain condition, with the narrowing beside it.
            static const QRegularExpression narrowing(
                " AND log\\.id IN \\(SELECT rowid FROM historical_log_text WHERE text LIKE '(?:[^']|'')*'"
                "(?: UNION SELECT rowid FROM historical_log_text WHERE text LIKE '(?:[^']|'')*')*\\)");
            // Taking the narrowing out must give the plain condition to the letter, since the
            // exact test still decides. In the pattern, [^'] or '' keeps each match within one SQL
            // literal with its doubled quotes, and the UNION group repeats for further entries.
            // The copy is needed because remove() changes the string.
            EXPECT_EQ(QString(indexedWhere).remove(narrowing), plainWhere) << indexedWhere.toStdString();
        }
    }
    // The loop would also pass if nothing narrowed any more, so the number of narrowed filters has
    // a floor.
    EXPECT_GT(narrowed, 15);

    // No entry changed either database.
    for (dbConnection* connection : {indexed.get(), plain.get()}) {
        QSqlQuery count(connection->openDatabase());
        ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM historical_log"));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), rows.size());
    }
}

TEST_F(logTextIndexTest, FilteredLoadsReadTheNewestEntriesThroughTheIndexes)
{
    const QString file = dir.filePath("mix.sqlite");
    {
        logDatabase database("writer-mix");
        ASSERT_TRUE(database.open(file, true)) << database.lastError().toStdString();
        ASSERT_TRUE(database.write(demoLogMix(1).history(5000, QDateTime::currentDateTime(), 86400)));
        // The analysis comes last, when the rows and both kinds of index are there for the
        // planner's choice.
        ASSERT_TRUE(database.addTextIndex() && database.analyze()) << database.lastError().toStdString();
    }
    const std::unique_ptr<dbConnection> connection = connect(file);
    const struct
    {
        QStringList commands;
        QStringList plan;
    } cases[] = {
        {{"Filter.Devices.set=VTR_1", "Filter.Level.Info=false", "Filter.Level.Minor.Warning=false"},
         {"SCAN log USING INDEX historical_log_time_key_device"}},
        {{"Filter.Devices.set=clock_mcr"}, {"SCAN log USING INDEX historical_log_time_key_device"}},
        {{"Filter.Devices.set=RTR_%;%_A", "Filter.State.Off=false"}, {"SCAN log USING INDEX historical_log_time_key_device"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands.join(" | ").toStdString());
        logFilter filter;
        for (const QString& command : c.commands)
            ASSERT_TRUE(filter.applyCommand(command));
        QSqlQuery explain(connection->openDatabase());
        // The order and the limit belong to the check: an index that gives the rows in this order
        // lets SQLite stop after 500 of them.
        ASSERT_TRUE(explain.exec("EXPLAIN QUERY PLAN SELECT log.date_time,log.text FROM historical_log log "
                                 + filter.whereClause("log", true, "QSQLITE", connection->logTextIndex())
                                 + " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 0,500"));
        QStringList steps;
        // Column 3 of EXPLAIN QUERY PLAN holds the text of the step.
        while (explain.next())
            steps.append(explain.value(3).toString());
        // The whole list is compared, so an additional step such as a temporary B-tree for the
        // ORDER BY fails the test.
        EXPECT_EQ(steps, c.plan);
    }

    // A text list reads the rows its index names, and only those.
    logFilter texts;
    ASSERT_TRUE(texts.applyCommand("Filter.Text.set=%antenna fault%"));
    QSqlQuery explain(connection->openDatabase());
    ASSERT_TRUE(explain.exec("EXPLAIN QUERY PLAN SELECT log.date_time,log.text FROM historical_log log "
                             + texts.whereClause("log", true, "QSQLITE", connection->logTextIndex())
                             + " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 0,500"));
    QStringList steps;
    while (explain.next())
        steps.append(explain.value(3).toString());
    // Two parts are looked for and not the whole plan: the trigram table is asked for row ids, and
    // the log's rows are then fetched by those ids instead of by a scan.
    EXPECT_TRUE(steps.join('\n').contains("SEARCH log USING INTEGER PRIMARY KEY (rowid=?)")) << steps.join('\n').toStdString();
    EXPECT_TRUE(steps.join('\n').contains("VIRTUAL TABLE INDEX")) << steps.join('\n').toStdString();
}

// The pattern for the index may let through too many rows but must not lose one, because the plain
// condition runs beside it and can only remove.
TEST(textIndexCondition, NarrowsByWhatTheIndexCanLookUp)
{
    const struct
    {
        // Traced for "Servo Locked": the letters are lowered, the k becomes an underscore because
        // the Kelvin sign lowers to it, and a percent sign is added because the plain condition
        // ignores trailing spaces, giving 'servo loc_ed%'. An entry without three fixed characters
        // in a row gives nothing, and one such entry empties the whole list: the entries are
        // alternatives, so narrowing by %abc% would lose the rows that match %ab% alone.
        QStringList entries;
        const char* condition;
    } cases[] = {
        {{"%lost lock%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%lost loc_%')"},
        {{"Servo Locked"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE 'servo loc_ed%')"},
        {{"%down"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%down%')"},
        {{"a_b_c%"}, ""},
        {{"%ab%"}, ""},
        {{"%abc%", "%ab%"}, ""},
        {{"%abc%", "x%xyz%"},
         "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%abc%' UNION SELECT rowid FROM "
         "historical_log_text WHERE text LIKE 'x%xyz%')"},
        // Letters that something beyond ASCII lowers to stay open.
        {{"%link down%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%lin_ down%')"},
        {{"%Студия%"}, ""},
        {{"%Студия 2000%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%______ 2000%')"},
        {{"%夜班控制%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%夜班控制%')"},
        {{"C:\\temp\\x%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE 'c:_temp_x%')"},
        {{"%it's down%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%it''s down%')"},
        {{"%x' OR '1'='1%"}, "log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%x'' or ''1''=''1%')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(" ; ").toStdString());
        EXPECT_EQ(textIndexCondition("log.id", "historical_log_text", c.entries).toStdString(), c.condition);
    }

    // Only the history of an SQLite log narrows.
    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Text.set=%lock lost%"));
    const QString plain = "WHERE (LOWER(RTRIM(log.text)) LIKE LOWER('%lock lost%'))";
    // Without an index name the driver alone changes nothing here.
    EXPECT_EQ(filter.whereClause("log", true, "QSQLITE"), plain);
    EXPECT_EQ(filter.whereClause("log", true, "QSQLITE", "historical_log_text"),
              plain + " AND log.id IN (SELECT rowid FROM historical_log_text WHERE text LIKE '%loc_ lost%')");
    // With false the condition is on current_text, which the index of the history's texts doesn't
    // cover, so the index name is ignored.
    EXPECT_EQ(filter.whereClause("log", false, "QSQLITE", "historical_log_text"),
              "WHERE (LOWER(RTRIM(log.current_text)) LIKE LOWER('%lock lost%'))");
    // Looks for the index name alone, so the rest of the condition is free to differ for this
    // driver.
    EXPECT_FALSE(filter.whereClause("log", true, "QMARIADB", "historical_log_text").contains("historical_log_text"));
}
}
