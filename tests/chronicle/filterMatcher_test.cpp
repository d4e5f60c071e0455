// The in-memory test of a filter entry, read once and applied to many texts,
// gives the answers of the entry's SQL condition on a real SQLite database,
// for every pair of a table of entries and a table of texts.
#include "filterEntry.h"
#include "logFilter.h"
#include "sqliteLower.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {
// Texts of every shape the list compares: letter case in several alphabets,
// accents, trailing spaces, wildcard characters as text, characters beyond
// 16 bits, and long texts that do not fit the short buffer.
QStringList sampleTexts()
{
    QStringList texts = {
        "",
        " ",
        "RTR_MAIN",
        "rtr_main",
        "Rtr-Main  ",
        "RTRXMAIN",
        " RTR_MAIN",
        "VTR_1",
        "vtr_12",
        "VTR 1",
        "Servo lock lost",
        "SERVO LOCK LOST - acknowledged",
        "Tape ejected",
        "Tally on CAM 1",
        "100% done",
        "100 done",
        "a_b",
        "axb",
        "back\\slash",
        "O'Brien",
        "[ab]c",
        "a*b",
        "Студия 2",
        "СТУДИЯ",
        "студиа",
        "Störung",
        "STÖRUNG",
        "store",
        "café",
        "CAFÉ",
        "cafe",
        "straße",
        "STRASSE",
        "ΣΟΦΊΑ",
        "σοφία",
        "İstanbul",
        "istanbul",
        "\u212Aelvin",
        "kelvin",
        "夜班 控制",
        "\U0001D11E clef",
        "\U0001D11E",
        "two\nlines",
        "tab\t",
        "aaab",
        "abab",
    };
    texts.append(QString(200, QLatin1Char('x')) + "needle" + QString(100, QLatin1Char('y')));
    texts.append(QString(150, QChar(0x0416)) + " ");
    return texts;
}

// Entries: the plain shapes (equal, "word%", "%word", "%word%", "%") and
// general patterns, in every alphabet of the texts.
QStringList sampleEntries()
{
    QStringList entries = {
        "", "%", "%%", "_", "__", "RTR_MAIN", "rtr_main ", "rtr%", "RTR%", "%main", "%MAIN%", "%tr_m%",
        "R_R%", "%-%", "%%main", "rtr%%main", "%_%", "vtr_1", "VTR_1%", "vtr%1", "%lock%", "servo%lost",
        "%acknowledged", "servo lock lost", "%100\\%%", "100%", "%\\%", "back\\slash", "%\\s%", "O'Brien",
        "%'%", "[ab]%", "a*%", "a_b", "a%b", "%ab", "%a%b", "%a%a%b", "студия%", "%ТУД%", "студиа",
        "stö%", "%ÖR%", "café", "CAFÉ", "caf_", "cafe", "straße", "STRASSE", "%ß%", "σοφία", "ΣΟΦΊΑ%",
        "i%", "İ%", "%stanbul", "k%", "\u212A%", "kelvin", "夜班%", "%控制", "_ clef", "\U0001D11E",
        "%needle%", "x%y", "%" + QString(3, QChar(0x0436)) + "%", "two%", "%lines", "tab", "tab%",
    };
    return entries;
}

class filterMatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "matcherAgreement");
        database.setDatabaseName(dir.path() + "/texts.db");
        ASSERT_TRUE(database.open());
        // As the connection worker does for every SQLite connection.
        ASSERT_TRUE(registerSqliteLower(database));
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec("CREATE TABLE texts (id INTEGER PRIMARY KEY, value TEXT NOT NULL)"));
        ASSERT_TRUE(query.prepare("INSERT INTO texts (id, value) VALUES (?, ?)"));
        texts = sampleTexts();
        for (int i = 0; i < texts.size(); ++i) {
            query.bindValue(0, i);
            query.bindValue(1, texts[i]);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
    }
    void TearDown() override
    {
        QSqlDatabase::database("matcherAgreement").close();
        QSqlDatabase::removeDatabase("matcherAgreement");
    }

    // The ids whose text the entry's SQL condition selects.
    QSet<int> selectedBySql(const QString& entry) const
    {
        QSqlQuery query(QSqlDatabase::database("matcherAgreement"));
        const QString text = "SELECT id FROM texts t WHERE " + filterEntryCondition("t.value", entry, "QSQLITE");
        EXPECT_TRUE(query.exec(text)) << text.toStdString() << ": " << query.lastError().text().toStdString();
        QSet<int> ids;
        while (query.next())
            ids.insert(query.value(0).toInt());
        return ids;
    }

    static std::string names(const QSet<int>& ids, const QStringList& texts)
    {
        QList<int> sorted = ids.values();
        std::sort(sorted.begin(), sorted.end());
        std::string out;
        for (int id : sorted)
            out += "[" + texts[id].left(30).toStdString() + "] ";
        return out;
    }

    QTemporaryDir dir;
    QStringList texts;
};

TEST_F(filterMatcherTest, EveryEntryAgreesWithItsSqlOnEveryText)
{
    int selective = 0;
    for (const QString& entry : sampleEntries()) {
        SCOPED_TRACE(entry.toStdString());
        const QSet<int> bySql = selectedBySql(entry);
        const filterEntryMatcher matcher(entry);
        QSet<int> byMatcher, byFunction, byFilter;
        logFilter filter;
        ASSERT_TRUE(filter.applyCommand("Filter.Text.add=" + entry));
        for (int i = 0; i < texts.size(); ++i) {
            if (matcher.matches(texts[i]))
                byMatcher.insert(i);
            if (filterEntryMatches(entry, texts[i]))
                byFunction.insert(i);
            if (filter.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", texts[i]))
                byFilter.insert(i);
        }
        EXPECT_EQ(names(byMatcher, texts), names(bySql, texts));
        EXPECT_EQ(names(byFunction, texts), names(bySql, texts));
        // The filter trims its entries as the caption command is read.
        if (entry == entry.trimmed())
            EXPECT_EQ(names(byFilter, texts), names(bySql, texts));
        if (!bySql.isEmpty() && bySql.size() < texts.size())
            ++selective;
    }
    // The table is meant to tell texts apart, not to select all or nothing.
    EXPECT_GT(selective, 50);
}

TEST_F(filterMatcherTest, ThePrefilterPassesEveryTextTheConditionSelects)
{
    int narrowing = 0;
    for (const QString& entry : sampleEntries()) {
        SCOPED_TRACE(entry.toStdString());
        const QString prefilter = plainPrefilter("t.value", {entry});
        if (prefilter.isEmpty())
            continue;
        QSqlQuery query(QSqlDatabase::database("matcherAgreement"));
        const QString text = "SELECT id FROM texts t WHERE " + prefilter;
        ASSERT_TRUE(query.exec(text)) << text.toStdString() << ": " << query.lastError().text().toStdString();
        QSet<int> passed;
        while (query.next())
            passed.insert(query.value(0).toInt());
        const QSet<int> selected = selectedBySql(entry);
        EXPECT_TRUE(passed.contains(selected)) << names(selected, texts) << "/ " << names(passed, texts);
        narrowing += passed.size() < texts.size() ? 1 : 0;
    }
    EXPECT_GT(narrowing, 40);

    const struct
    {
        QStringList entries;
        const char* prefilter;
    } cases[] = {
        {{"VTR_1"}, "(c GLOB '[Vv][Tt][Rr]?1*')"},
        {{"Clock MCR "}, "(c GLOB '[Cc][Ll][Oo][Cc]? [Mm][Cc][Rr]*')"},
        {{"%main", "rtr%"}, "(c GLOB '*[Mm][Aa][Ii][Nn]*' OR c GLOB '[Rr][Tt][Rr]*')"},
        {{"a*b?[c]"}, "(c GLOB '[Aa][*][Bb][?][[][Cc]]*')"},
        {{"O'Brien"}, "(c GLOB '[Oo]''[Bb][Rr][Ii][Ee][Nn]*')"},
        {{"back\\slash"}, "(c GLOB '[Bb][Aa][Cc]??[Ss][Ll][Aa][Ss][Hh]*')"},
        {{"Студия 1"}, "(c GLOB '?????? 1*')"},
        {{"夜班"}, "(c GLOB '夜班*')"},
        {{"%"}, ""},
        {{"__%", "x%"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(" ; ").toStdString());
        EXPECT_EQ(plainPrefilter("c", c.entries).toStdString(), c.prefilter);
    }
}

TEST_F(filterMatcherTest, EntriesMadeFromEachTextAgreeWithTheirSql)
{
    // From every text: itself in upper case, its start, its end and its
    // middle, and the same with one character left to "_".
    QStringList entries;
    for (const QString& text : texts) {
        const QString t = text.trimmed();
        if (t.size() < 3 || t.contains('\n'))
            continue;
        const qsizetype third = t.size() / 3;
        entries << t.toUpper() << t.left(third) + "%" << "%" + t.mid(t.size() - third)
                << "%" + t.mid(third, third) + "%" << t.left(1) + "_" + t.mid(2)
                << "%" + t.mid(1, 1) + "_" + t.mid(3, 2) + "%";
    }
    // A piece cut through a pair of surrogates is no text an operator types.
    entries.removeIf([](const QString& entry) { return !entry.isValidUtf16(); });
    int selecting = 0;
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        const QSet<int> bySql = selectedBySql(entry);
        selecting += bySql.isEmpty() ? 0 : 1;
        const filterEntryMatcher matcher(entry);
        QSet<int> byMatcher;
        for (int i = 0; i < texts.size(); ++i) {
            if (matcher.matches(texts[i]))
                byMatcher.insert(i);
        }
        EXPECT_EQ(names(byMatcher, texts), names(bySql, texts));
    }
    // Most select at least the text they were made from.
    EXPECT_GT(selecting, entries.size() * 3 / 4);
}

TEST(filterMatcher, LoneSurrogatesAreOneReplacementCharacter)
{
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    const struct
    {
        QString entry;
        QString value;
        bool match;
    } cases[] = {
        {"_", high, true},
        {high, low, true},
        {"__", low + high, true},
        {"_", low + high, false},
        {"a_", "a" + low, true},
        {"%\uFFFD", "x" + high, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterEntryMatcher(c.entry).matches(c.value), c.match);
    // A pair is one character beyond 16 bits, not two.
    EXPECT_TRUE(filterEntryMatcher("_").matches(QString(QChar(0xD834)) + QChar(0xDD1E)));
}

TEST(filterMatcher, AListChangedDirectlyIsStillTestedByItsEntries)
{
    const struct
    {
        const char* name;
        QStringList devices;
        const char* device;
        bool match;
    } cases[] = {
        {"set by the command", {"RTR%"}, "rtr_main", true},
        {"replaced", {"VTR%"}, "rtr_main", false},
        {"replaced, matching", {"VTR%"}, "vtr_1", true},
        {"emptied", {}, "anything", true},
        {"grown", {"VTR%", "%main"}, "RTR_MAIN", true},
    };
    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.set=RTR%"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filter.devices = c.devices;
        EXPECT_EQ(filter.matches(QDateTime::currentDateTime(), 1, 0, c.device, "p", "g", "t"), c.match);
        // Appending in place changes the list behind the compiled one too.
        filter.devices.append("nothing");
        EXPECT_EQ(filter.matches(QDateTime::currentDateTime(), 1, 0, c.device, "p", "g", "t"),
                  c.match && !c.devices.isEmpty());
        EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "NOTHING", "p", "g", "t"));
        filter.devices = c.devices;
    }
    // The next command reads the lists again.
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.add=CLOCK%"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "clock_mcr", "p", "g", "t"));
}
}
