// The log filter: commands, queries, the settings block and the SQL text.
#include "logFilter.h"
#include "sqlLogTable.h"
#include "velk_debugCapture.h"
#include "velk_text.h"

#include <gtest/gtest.h>

namespace {
// Folds the return value and the reply into one string, so a test needs one comparison: a refused
// key gives "<unknown>", and an accepted one gives the reply as written.
QString query(const logFilter& filter, const QString& key)
{
    // A non-empty start value exposes a queryValue() that returns true without writing its reply:
    // the comparison then fails showing "untouched".
    QString reply = "untouched";
    if (!filter.queryValue(key, reply))
        return "<unknown>";
    return reply;
}

// Keys read by observable() to compare two filters. Filter.Date.DaysBack is left out on purpose,
// because observable() adds it only when that mode is active.
const QStringList queryKeys = {
    "Filter.State.All", "Filter.State.On", "Filter.State.ForceOn", "Filter.State.Off", "Filter.State.ForceOff",
    "Filter.State.Ack", "Filter.State.Ignore", "Filter.State.Latched", "Filter.State.Unknown",
    "Filter.Level.All", "Filter.Level.Info", "Filter.Level.Minor.Warning", "Filter.Level.Major.Warning",
    "Filter.Level.Minor.Alarm", "Filter.Level.Major.Alarm", "Filter.Devices", "Filter.Groups",
    "Filter.Processes", "Filter.Text", "Filter.Date.Before", "Filter.Date.After", "Filter.DateTime.Before",
    "Filter.DateTime.After", "Filter.Date.Between", "Filter.DateTime.Between", "Filter.Date.CompareMode",
    "Filter.DateTime.CompareMode",
};

// A new filter restricts neither state, level nor date. What remains is the test for a non-empty
// text, and the flag passed to whereClause() picks its column: text when true, current_text when
// false.
TEST(logFilterTest, InitialFilter)
{
    logFilter filter;
    EXPECT_EQ(filter.whereClause("log", true), "WHERE log.text!=''");
    EXPECT_EQ(filter.whereClause("log", false), "WHERE log.current_text!=''");
    QString block;
    filter.appendSettings(block);
    // Defaults are not written, so an empty block stands for an untouched filter.
    EXPECT_EQ(block, "");
    EXPECT_EQ(query(filter, "Filter.State.All"), "Filter.State.All=true");
    EXPECT_EQ(query(filter, "Filter.Level.Minor.Alarm"), "Filter.Level.Minor.Alarm=true");
    EXPECT_EQ(query(filter, "Filter.Devices"), "Filter.Devices=");
    EXPECT_EQ(query(filter, "Filter.Date.Before"), "Filter.Date.Before=");
    EXPECT_EQ(query(filter, "Filter.Date.CompareMode"), "Filter.Date.CompareMode=Exclusive");
    // Unlike the date bounds, which reply with an empty value when unset, the days count replies
    // with a number even on a new filter.
    EXPECT_EQ(query(filter, "Filter.Date.DaysBack"), "Filter.Date.DaysBack=0");
    EXPECT_EQ(query(filter, "Filter.Nothing"), "<unknown>");
    EXPECT_EQ(query(filter, "Filter.State.Bogus"), "<unknown>");
}

// The list commands differ in how they read their value: "set" splits it at semicolons, "add"
// takes it as one entry, and "subtract" removes an entry and fails when it is not there.
TEST(logFilterTest, ListCommands)
{
    logFilter filter;
    // Parts are trimmed and empty ones dropped: " A ", " B", "" and "C" leave three entries.
    EXPECT_TRUE(filter.applyCommand("Filter.Devices.set= A ; B;;C"));
    EXPECT_EQ(filter.devices, QStringList({"A", "B", "C"}));
    EXPECT_EQ(filter.joinedDevices(), "A; B; C");
    // Not split: "A;B" becomes a single fourth entry beside the existing A and B, so an entry may
    // itself hold a semicolon.
    EXPECT_TRUE(filter.applyCommand("Filter.Devices.add=A;B"));
    EXPECT_EQ(filter.devices, QStringList({"A", "B", "C", "A;B"}));
    EXPECT_TRUE(filter.applyCommand("Filter.Devices.add=  D  "));
    EXPECT_EQ(filter.devices.last(), "D");
    EXPECT_TRUE(filter.applyCommand("Filter.Devices.subtract=B"));
    // The first call has already removed B, so the same command now finds nothing and reports
    // failure. The entry "A;B" stays, since whole entries are compared.
    EXPECT_FALSE(filter.applyCommand("Filter.Devices.subtract=B"));
    EXPECT_EQ(filter.devices, QStringList({"A", "C", "A;B", "D"}));
    EXPECT_FALSE(filter.applyCommand("Filter.Devices.replace=X"));
    // Without an operator after the list name, "Clear" is accepted and this other word is refused.
    EXPECT_FALSE(filter.applyCommand("Filter.Devices=Everything"));
    EXPECT_TRUE(filter.applyCommand("Filter.Devices=Clear"));
    EXPECT_TRUE(filter.devices.isEmpty());

    EXPECT_TRUE(filter.applyCommand("Filter.Groups.set=ops;eng"));
    EXPECT_TRUE(filter.applyCommand("Filter.Processes.set=p1"));
    EXPECT_TRUE(filter.applyCommand("Filter.Text.set=%down"));
    EXPECT_EQ(query(filter, "Filter.Groups"), "Filter.Groups=ops; eng");
    EXPECT_EQ(filter.joinedGroups(), "ops; eng");
    EXPECT_EQ(filter.joinedProcesses(), "p1");
    EXPECT_EQ(filter.joinedTexts(), "%down");
    // Entries of one list are joined with OR, and the lists with AND. "%down" holds a wildcard and
    // so becomes LIKE, while the plain entries use equality. A text entry takes the place of the
    // text!='' condition, which is therefore missing here.
    EXPECT_EQ(filter.whereClause("log", true).toStdString(),
              "WHERE (LOWER(RTRIM(log.usergroup))=LOWER('ops') OR LOWER(RTRIM(log.usergroup))=LOWER('eng')) AND "
              "(LOWER(RTRIM(log.process_id))=LOWER('p1')) AND (LOWER(RTRIM(log.text)) LIKE LOWER('%down'))");
    // Only the text column changes for the current entries; the group and process columns keep
    // their names.
    EXPECT_EQ(filter.whereClause("log", false).toStdString(),
              "WHERE (LOWER(RTRIM(log.usergroup))=LOWER('ops') OR LOWER(RTRIM(log.usergroup))=LOWER('eng')) AND "
              "(LOWER(RTRIM(log.process_id))=LOWER('p1')) AND (LOWER(RTRIM(log.current_text)) LIKE LOWER('%down'))");

    EXPECT_FALSE(filter.applyCommand("Other.Devices.set=A"));
    EXPECT_FALSE(filter.applyCommand("Filter=Something"));
    // Clearing at the top level empties the lists without naming each one, as the groups set above
    // show.
    EXPECT_TRUE(filter.applyCommand("Filter=Clear"));
    EXPECT_TRUE(filter.groups.isEmpty());
    EXPECT_FALSE(filter.applyCommand("Filter.Unknown.set=x"));
}

// Entries go into the SQL as literals, so a quote inside one must be doubled in both the equality
// and the LIKE form, or it would end the literal early.
TEST(logFilterTest, QuotesAreDoubledInLiterals)
{
    logFilter filter;
    // "O'Brien" has no wildcard and is compared with =, while the underscore in "x_'y" makes it a
    // pattern. One command thus covers both forms.
    filter.applyCommand("Filter.Devices.set=O'Brien;x_'y");
    EXPECT_EQ(filter.whereClause("log", true).toStdString(),
              "WHERE (LOWER(RTRIM(log.device_name))=LOWER('O''Brien') OR "
              "LOWER(RTRIM(log.device_name)) LIKE LOWER('x_''y')) AND log.text!=''");
    // The plain literal function doubles the quote only; the backslash passes through unchanged.
    // Doubling backslashes belongs to patterns.
    EXPECT_EQ(sqlStringLiteral("a\\'b"), "'a\\''b'");

    // A backslash in a pattern is named as the escape and doubled, so that
    // it is an ordinary character whatever the database's LIKE default.
    logFilter patterns;
    // The first two entries hold wildcards, so their backslashes are doubled and ESCAPE is added.
    // The underscore after the backslash in "\_x" still matches one character, because the doubled
    // backslash before it is used up as a single ordinary one. "plain\" has no wildcard, so it
    // keeps one backslash and gets no ESCAPE.
    patterns.applyCommand("Filter.Text.set=%\\%;C:\\temp\\_x';plain\\");
    EXPECT_EQ(patterns.whereClause("log", true).toStdString(),
              "WHERE (LOWER(RTRIM(log.text)) LIKE LOWER('%\\\\%') ESCAPE '\\' OR "
              "LOWER(RTRIM(log.text)) LIKE LOWER('C:\\\\temp\\\\_x''') ESCAPE '\\' OR "
              "LOWER(RTRIM(log.text))=LOWER('plain\\'))");
}

// The driver name selects the SQL form. Names with a version suffix, such as QMYSQL3 and QPSQL7,
// take the form of their family, and letter case matters: "qpsql" gets the standard form.
TEST(logFilterTest, TextComparisonsByDriver)
{
    // MariaDB and MySQL compare code points after lower-casing, whatever the
    // column's collation; PostgreSQL lower-cases under ICU's root collation,
    // whatever the database's; every other database takes the standard form.
    const std::string standard = "LOWER(RTRIM(log.device_name))=LOWER('Студия')";
    // The column is converted first because utf8mb4_bin can be applied only to utf8mb4 text, and a
    // column may be stored in another character set.
    const std::string mySql =
        "LOWER(CONVERT(RTRIM(log.device_name) USING utf8mb4)) COLLATE utf8mb4_bin=LOWER('Студия')";
    // The collation stands on both sides, inside each LOWER, because PostgreSQL folds letters by
    // the collation of the argument.
    const std::string postgres =
        "LOWER(RTRIM(log.device_name) COLLATE \"und-x-icu\")=LOWER('Студия' COLLATE \"und-x-icu\")";
    const struct
    {
        const char* driver;
        const std::string& condition;
    } cases[] = {
        {"", standard},      {"QSQLITE", standard}, {"QODBC3", standard}, {"qpsql", standard},
        {"QMARIADB", mySql}, {"QMYSQL", mySql},     {"QMYSQL3", mySql},   {"QPSQL", postgres},
        {"QPSQL7", postgres},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        EXPECT_EQ(filterEntryCondition("log.device_name", "Студия", c.driver).toStdString(), c.condition);
    }
    // The entry's trailing space is dropped before the literal is built. The column goes through
    // RTRIM, so a pattern ending in a space after "_" would ask for a character that has been cut
    // off.
    EXPECT_EQ(filterEntryCondition("log.text", "%stö_ ", "QMARIADB").toStdString(),
              "LOWER(CONVERT(RTRIM(log.text) USING utf8mb4)) COLLATE utf8mb4_bin LIKE LOWER('%stö_')");
    EXPECT_EQ(filterEntryCondition("log.text", "%stö_ ", "QPSQL").toStdString(),
              "LOWER(RTRIM(log.text) COLLATE \"und-x-icu\") LIKE LOWER('%stö_' COLLATE \"und-x-icu\")");
    // All the rules meet in one entry: the underscore makes it a pattern, the backslash is
    // doubled, the quote is doubled, the collation sits inside LOWER, and ESCAPE comes last,
    // outside it.
    EXPECT_EQ(filterEntryCondition("log.text", "C:\\x_'", "QPSQL").toStdString(),
              "LOWER(RTRIM(log.text) COLLATE \"und-x-icu\") LIKE LOWER('C:\\\\x_''' COLLATE \"und-x-icu\") ESCAPE '\\'");

    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.set=Студия"));
    // The driver form applies to the entry conditions only; the test for a non-empty text is the
    // same for both drivers. Leaving the driver out, as below, gives the standard form.
    EXPECT_EQ(filter.whereClause("log", true, "QMARIADB").toStdString(), "WHERE (" + mySql + ") AND log.text!=''");
    EXPECT_EQ(filter.whereClause("log", true).toStdString(), "WHERE (" + standard + ") AND log.text!=''");
}

// Each flag stands for one code in the level or state column. While "all" is set there is no
// condition; once it is off, the clause lists the codes of the flags still on.
TEST(logFilterTest, StateAndLevelCommands)
{
    logFilter filter;
    // Switching off one flag also ends "all". Info is code 1, so the clause keeps codes 2 to 5.
    EXPECT_TRUE(filter.applyCommand("Filter.Level.Info=false"));
    EXPECT_FALSE(filter.levelAll);
    EXPECT_EQ(filter.whereClause("log", true),
              "WHERE log.text!='' AND (level=2 OR level=3 OR level=4 OR level=5)");

    logFilter states;
    // Ending "all" leaves the single flags on, so all eight codes are listed. This is not the same
    // as no condition: a row whose state is outside the list is no longer selected.
    EXPECT_TRUE(states.applyCommand("Filter.State.All=false"));
    EXPECT_EQ(states.whereClause("log", false),
              "WHERE log.current_text!='' AND (current_state=1 OR current_state=3 OR current_state=0 OR "
              "current_state=2 OR current_state=4 OR current_state=5 OR current_state=6 OR current_state=-1)");
    for (const char* name : {"On", "ForceOn", "Off", "ForceOff", "Ack", "Ignore", "Latched", "Unknown"})
        EXPECT_TRUE(states.applyCommand(QString("Filter.State.%1=false").arg(name)));
    // With every flag off there is nothing to list, so the clause compares with -99, a code that
    // none of the flags has. The condition stays valid SQL, and the in-memory test likewise
    // refuses the entry.
    EXPECT_EQ(states.whereClause("log", true), "WHERE log.text!='' AND (state=-99)");
    // The arguments after the time are level, state, device, process, group and text.
    EXPECT_FALSE(states.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", "t"));
    EXPECT_EQ(query(states, "Filter.State.Latched"), "Filter.State.Latched=false");

    // "All=true" turns every flag back on; a value other than "true" is false.
    EXPECT_TRUE(states.applyCommand("Filter.State.All=true"));
    EXPECT_TRUE(states.stateAll);
    EXPECT_TRUE(states.stateLatched);
    // The comparison with "true" respects letter case, so "TRUE" switches the flag off. The
    // command still counts as accepted, and "all" ends with it.
    EXPECT_TRUE(states.applyCommand("Filter.State.On=TRUE"));
    EXPECT_FALSE(states.stateOn);
    EXPECT_FALSE(states.stateAll);

    // An unknown name still ends "all".
    logFilter unknown;
    // A false result does not mean that nothing changed: the name is refused, yet levelAll is
    // already off. The same holds below for a command that names no state at all.
    EXPECT_FALSE(unknown.applyCommand("Filter.Level.Huge=true"));
    EXPECT_FALSE(unknown.levelAll);
    EXPECT_FALSE(unknown.applyCommand("Filter.State=true"));
    EXPECT_FALSE(unknown.stateAll);

    logFilter levels;
    EXPECT_TRUE(levels.applyCommand("Filter.Level.All=false"));
    for (const char* name : {"Info", "Minor.Warning", "Major.Warning", "Minor.Alarm", "Major.Alarm"})
        EXPECT_TRUE(levels.applyCommand(QString("Filter.Level.%1=false").arg(name)));
    EXPECT_EQ(levels.whereClause("log", false), "WHERE log.current_text!='' AND (current_level=-99)");
    EXPECT_FALSE(levels.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", "t"));
    // Only Minor.Warning style names take two parts.
    EXPECT_FALSE(levels.applyCommand("Filter.Level.Minor=true"));
    EXPECT_FALSE(levels.applyCommand("Filter.Level.Minor.Warning.Extra=true"));
    // A single flag can come back on after all were switched off, without touching "all".
    EXPECT_TRUE(levels.applyCommand("Filter.Level.Major.Alarm=true"));
    EXPECT_EQ(query(levels, "Filter.Level.Major.Alarm"), "Filter.Level.Major.Alarm=true");
}

// Each case runs its commands on a new filter, then checks the SQL condition and one reply. Date
// commands compare DATE(date_time), so the time of day plays no part, while DateTime commands
// compare the full column.
TEST(logFilterTest, DateCommandsAndConditions)
{
    struct Case
    {
        QStringList commands;
        // A null pointer marks the days-back case, whose bound depends on the current day and
        // cannot be written into the table.
        const char* condition; // "" for none
        const char* queryKey;
        const char* reply;
    };
    // The bound is today minus three days and is itself excluded by default: on 2024-03-10 it is
    // 2024-03-07, so rows from 2024-03-08 on are selected.
    const QString threeBack = QDate::currentDate().addDays(-3).toString("yyyy-MM-dd");
    // Inclusive mode turns < and > into <= and >=. Input may use "T" between date and time, and
    // "&" or "+" between two bounds, but replies come back with a space and " + ". Asking for the
    // bound of a mode that is not active gives an empty value.
    const Case cases[] = {
        {{"Filter.Date.Before=2024-03-07"}, "(DATE(date_time)<'2024-03-07')", "Filter.Date.Before",
         "Filter.Date.Before=2024-03-07"},
        {{"Filter.Date.CompareMode=Inclusive", "Filter.Date.Before=2024-03-07"}, "(DATE(date_time)<='2024-03-07')",
         "Filter.Date.Before", "Filter.Date.Before=2024-03-07"},
        {{"Filter.Date.After=2024-03-07"}, "(DATE(date_time)>'2024-03-07')", "Filter.Date.Before",
         "Filter.Date.Before="},
        {{"Filter.DateTime.Before=2024-03-07 10:00:00"}, "(date_time<'2024-03-07 10:00:00')",
         "Filter.DateTime.Before", "Filter.DateTime.Before=2024-03-07 10:00:00"},
        {{"Filter.DateTime.CompareMode=Inclusive", "Filter.DateTime.After=2024-03-07T10:00:00"},
         "(date_time>='2024-03-07 10:00:00')", "Filter.DateTime.After", "Filter.DateTime.After=2024-03-07 10:00:00"},
        {{"Filter.Date.DaysBack=3"}, nullptr, "Filter.Date.DaysBack", "Filter.Date.DaysBack=3"},
        {{"Filter.Date.Between=2024-03-06&2024-03-09"},
         "((DATE(date_time)>'2024-03-06') AND (DATE(date_time)<'2024-03-09'))", "Filter.Date.Between",
         "Filter.Date.Between=2024-03-06 + 2024-03-09"},
        {{"Filter.DateTime.Between=2024-03-07 00:00:00 + 2024-03-07 10:00:01"},
         "((date_time>'2024-03-07 00:00:00') AND (date_time<'2024-03-07 10:00:01'))", "Filter.DateTime.Between",
         "Filter.DateTime.Between=2024-03-07 00:00:00 + 2024-03-07 10:00:01"},
        {{"Filter.Date.Before=2024-03-07", "Filter.Date=Clear"}, "", "Filter.Date.Before", "Filter.Date.Before="},
        {{"Filter.DateTime.After=2024-03-07 10:00:00", "Filter.DateTime=Clear"}, "", "Filter.DateTime.After",
         "Filter.DateTime.After="},
    };
    for (const Case& c : cases) {
        logFilter filter;
        for (const QString& command : c.commands)
            EXPECT_TRUE(filter.applyCommand(command)) << command.toStdString();
        QString expected = "WHERE log.text!=''";
        // The null test must come before the look at the first character, which would otherwise
        // read through a null pointer.
        if (!c.condition)
            expected += " AND (DATE(date_time)>'" + threeBack + "')";
        else if (*c.condition)
            expected += QString(" AND ") + c.condition;
        EXPECT_EQ(filter.whereClause("log", true), expected) << c.commands.join(" | ").toStdString();
        EXPECT_EQ(query(filter, c.queryKey), QString(c.reply));
    }
}

// A failed date command can still leave its mark: with an unreadable bound, the mode has already
// switched when the command reports failure.
TEST(logFilterTest, DateCommandFailures)
{
    logFilter filter;
    EXPECT_FALSE(filter.applyCommand("Filter.Date.Before=7.3.2024"));
    EXPECT_EQ(filter.dateMode, logFilter::DateBefore); // the mode stays, with an invalid bound
    // A DateTime bound needs its time part; a date alone is refused.
    EXPECT_FALSE(filter.applyCommand("Filter.DateTime.After=2024-03-07"));
    EXPECT_EQ(filter.dateMode, logFilter::DateTimeAfter);
    EXPECT_FALSE(filter.applyCommand("Filter.Date=Yesterday"));
    EXPECT_FALSE(filter.applyCommand("Filter.Date.Sometime=2024-03-07"));
    // One unreadable bound is enough to fail the command, although the first one is a valid date.
    EXPECT_FALSE(filter.applyCommand("Filter.Date.Between=2024-03-07 + March"));
    EXPECT_EQ(filter.dateMode, logFilter::DateBetween);

    // Without a separator the mode changes and the bounds stay; without two
    // bounds to keep, nothing changes.
    logFilter bare;
    ASSERT_TRUE(bare.applyCommand("Filter.Date.Before=2024-03-07"));
    EXPECT_FALSE(bare.applyCommand("Filter.Date.Between"));
    // This filter holds one bound from the Before command, not two, so a value without a separator
    // has nothing to fall back on and the Before mode stays.
    EXPECT_FALSE(bare.applyCommand("Filter.DateTime.Between=2024-03-08"));
    EXPECT_EQ(bare.dateMode, logFilter::DateBefore);
    EXPECT_EQ(query(bare, "Filter.Date.Before"), "Filter.Date.Before=2024-03-07");
    ASSERT_TRUE(filter.applyCommand("Filter.Date.Between=2024-01-01+2024-01-31"));
    // The value has no separator and is ignored. The two bounds of the previous command are kept
    // and now read as date and time, each at midnight, as the reply below shows.
    EXPECT_TRUE(filter.applyCommand("Filter.DateTime.Between=2024-05-05"));
    EXPECT_EQ(filter.dateMode, logFilter::DateTimeBetween);
    EXPECT_EQ(query(filter, "Filter.DateTime.Between"), "Filter.DateTime.Between=2024-01-01 00:00:00 + 2024-01-31 00:00:00");

    // Text that is no number counts as 0 days and the command succeeds, so its result does not
    // tell whether a number was given.
    EXPECT_TRUE(filter.applyCommand("Filter.Date.DaysBack=abc"));
    EXPECT_EQ(filter.daysBack, 0);

    // An unknown compare mode leaves the comparer alone; both keys are one setting.
    ASSERT_TRUE(filter.applyCommand("Filter.DateTime.CompareMode=Inclusive"));
    EXPECT_FALSE(filter.applyCommand("Filter.Date.CompareMode=Sometimes"));
    EXPECT_TRUE(filter.compare().isInclusive());
    EXPECT_EQ(query(filter, "Filter.Date.CompareMode"), "Filter.Date.CompareMode=Inclusive");
    // clear() also puts the comparer back to exclusive, not just the lists and the date mode.
    filter.clear();
    EXPECT_FALSE(filter.compare().isInclusive());
    EXPECT_EQ(filter.dateMode, logFilter::DateNone);
}

// With 0 days the bound is today itself. The exclusive comparison asks for a later date, so an
// entry of today fails and one of tomorrow passes; in inclusive mode today passes too.
TEST(logFilterTest, DaysBackZeroShowsNothingUpToToday)
{
    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Date.DaysBack=0"));
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", "t"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime().addDays(1), 1, 0, "d", "p", "g", "t"));
    ASSERT_TRUE(filter.applyCommand("Filter.Date.CompareMode=Inclusive"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", "t"));
}

TEST(logFilterTest, EntryMatching)
{
    // In-memory counterpart of the SQL conditions, so it has to follow LIKE: only % and _ are
    // wildcards, the whole text must match, and trailing spaces are dropped on both sides. For
    // "a_" against "a " the text shrinks to "a", leaving nothing for the underscore. The last case
    // takes two UTF-16 units in a QString yet must count as one character.
    const struct
    {
        const char* name;
        const char* entry;
        const char* value;
        bool match;
    } cases[] = {
        {"equal", "RTR_MAIN", "RTR_MAIN", true},
        {"part of the text", "RTR", "RTR_MAIN", false},
        {"letter case", "Rtr", "RTR", true},
        {"pattern, letter case", "rtr%", "RTR_MAIN", true},
        {"pattern at the end", "%MAIN", "rtr_main", true},
        {"one character", "R_R", "RTR", true},
        {"one character, not two", "R_R", "RTTR", false},
        {"any run, also none", "%", "", true},
        {"the whole text", "a%", "b a", false},
        {"star is itself", "a*%", "a*b", true},
        {"star is no wildcard", "a*%", "axb", false},
        {"question mark is no wildcard", "a?%", "ab", false},
        {"brackets are no set", "[ab]%", "a", false},
        {"brackets are themselves", "[ab]%", "[ab]c", true},
        {"backslash is itself", "%\\%", "x\\", true},
        {"dot is itself", "%.%", "abc", false},
        {"parentheses are themselves", "%(x)%", "1(x)2", true},
        {"any run spans lines", "%", "two\nlines", true},
        {"empty entry, empty text", "", "", true},
        {"empty entry, some text", "", "x", false},
        {"trailing spaces of the text", "rtr-main", "rtr-main  ", true},
        {"trailing spaces, pattern", "%main", "RTR-MAIN ", true},
        {"trailing spaces of the entry", "rtr-main ", "rtr-main", true},
        {"a dropped space is no character", "a_", "a ", false},
        {"leading spaces count", "rtr-main", " rtr-main", false},
        {"a trailing tab counts", "a", "a\t", false},
        {"Cyrillic, letter case", "студия", "СТУДИЯ", true},
        {"Cyrillic pattern", "%ТУД%", "Студия 2", true},
        {"Cyrillic letters differ", "студия", "студиа", false},
        {"accented, letter case", "CAFÉ", "café", true},
        {"accents count", "café", "cafe", false},
        {"one accented character", "caf_", "CAFÉ", true},
        {"umlaut pattern, letter case", "stö%", "STÖRUNG", true},
        {"umlaut is no o", "stö%", "store", false},
        {"sharp s is no ss", "STRASSE", "straße", false},
        {"a character beyond 16 bits is one", "_", "\U0001D11E", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The literals are UTF-8 bytes, so they are decoded explicitly before being compared
        // letter by letter.
        EXPECT_EQ(filterEntryMatches(QString::fromUtf8(c.entry), QString::fromUtf8(c.value)), c.match);
    }

    logFilter filter;
    // An empty text passes in memory, although whereClause() demands a non-empty one: matches()
    // does not repeat that condition.
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "d", "p", "g", ""));
    filter.applyCommand("Filter.Devices.set=a;b%");
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "BX", "p", "g", "t"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "A ", "p", "g", "t"));
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 1, 0, "C", "p", "g", "t"));
    filter.applyCommand("Filter.Level.Info=false");
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 1, 0, "a", "p", "g", "t"));
    // Level 9 belongs to no flag. It passes only while "all" is set, which the command above has
    // ended.
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 9, 0, "a", "p", "g", "t"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 2, 0, "a", "p", "g", "t"));
    // The settings add up on the same filter, so the calls below use level 2: level 1 would fail
    // before the state could matter. State 0 is now off, state 7 has no flag, and -1 is the code
    // of Unknown, which is still on.
    filter.applyCommand("Filter.State.Off=false");
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 2, 0, "a", "p", "g", "t"));
    EXPECT_FALSE(filter.matches(QDateTime::currentDateTime(), 2, 7, "a", "p", "g", "t"));
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 2, -1, "a", "p", "g", "t"));
}

TEST(logFilterTest, TextOutsideLatin1)
{
    // Entries pass as UTF-8 into the lists, the replies and the SQL.
    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.set=Студия; Störung"));
    ASSERT_TRUE(filter.applyCommand("Filter.Groups.add=夜班"));
    EXPECT_EQ(filter.devices, QStringList({"Студия", "Störung"}));
    EXPECT_EQ(query(filter, "Filter.Devices"), "Filter.Devices=Студия; Störung");
    EXPECT_EQ(filter.joinedGroups(), "夜班");
    EXPECT_TRUE(filter.whereClause("log", true).contains("=LOWER('Студия')"));
    // Letter case is folded for Cyrillic in memory too, matching what LOWER has to do in the
    // database.
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 1, 0, "СТУДИЯ", "p", "夜班", "t"));
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.subtract=Студия"));
    EXPECT_EQ(filter.devices, QStringList({"Störung"}));

    // A stored block reads the same from Latin-1 bytes as from UTF-8: an
    // 8-bit text is read as UTF-8, or as Latin-1 where it is not UTF-8.
    const QString line = "Filter.Devices.set=Störung;Café";
    // In Latin-1 the "ö" is the single byte F6, which cannot occur in valid UTF-8, so that text is
    // read as Latin-1. The second form is valid UTF-8 and is decoded as such; both must give the
    // same two entries.
    for (const QByteArray& stored : {line.toLatin1(), line.toUtf8()}) {
        logFilter restored;
        ASSERT_TRUE(restored.applyCommand(velk_fromBytes(stored)));
        EXPECT_EQ(restored.devices, QStringList({"Störung", "Café"}));
    }
}

// The settings block holds one command per line, so an entry with a line break inside would fall
// apart when the block is read back.
TEST(logFilterTest, LineBreaksInEntriesAreRefused)
{
    logFilter filter;
    ASSERT_TRUE(filter.applyCommand("Filter.Devices.set=A"));
    // Created after the first command, so that the comparison below sees the messages of the two
    // refusals alone.
    velk_debugCapture capture;
    EXPECT_FALSE(filter.applyCommand("Filter.Devices.add=two\nlines"));
    // One bad entry refuses the whole command: "fine" is not taken over either, and the list stays
    // empty.
    EXPECT_FALSE(filter.applyCommand("Filter.Text.set=fine;not\r\nfine"));
    EXPECT_EQ(filter.devices, QStringList({"A"}));
    EXPECT_TRUE(filter.texts.isEmpty());
    EXPECT_EQ(capture.lines(),
              QStringList({"logFilter::applyCommand() - refused Filter.Devices.add: an entry may not hold a line break",
                           "logFilter::applyCommand() - refused Filter.Text.set: an entry may not hold a line break"}));
    // At either end a line break is white space, stripped like any other.
    EXPECT_TRUE(filter.applyCommand("Filter.Devices.set=B;C\n"));
    EXPECT_EQ(filter.devices, QStringList({"B", "C"}));
}

// The block has a fixed order, whatever the order of the commands. As soon as one state or level
// flag is off, the whole group is written, with the "All=false" line first.
TEST(logFilterTest, SettingsBlock)
{
    logFilter filter;
    for (const char* command : {"Filter.Devices.set=A;B", "Filter.Groups.set=ops", "Filter.Processes.set=p",
                                "Filter.Text.set=%x%", "Filter.State.Ack=false", "Filter.Date.Between=2024-03-06+2024-03-09",
                                "Filter.Date.CompareMode=Inclusive", "Filter.Level.Major.Alarm=false"})
        ASSERT_TRUE(filter.applyCommand(command)) << command;
    // Text already in the string must survive, since appendSettings() adds to it.
    QString block = "before\n";
    filter.appendSettings(block);
    EXPECT_EQ(block,
              "before\n"
              "Filter.Devices.set=A; B\n"
              "Filter.Groups.set=ops\n"
              "Filter.Processes.set=p\n"
              "Filter.Text.set=%x%\n"
              "Filter.State.All=false\n"
              "Filter.State.On=true\nFilter.State.ForceOn=true\nFilter.State.Off=true\nFilter.State.ForceOff=true\n"
              "Filter.State.Ack=false\nFilter.State.Ignore=true\nFilter.State.Latched=true\nFilter.State.Unknown=true\n"
              "Filter.Date.Between=2024-03-06 + 2024-03-09\n"
              "Filter.Date.CompareMode=Inclusive\nFilter.DateTime.CompareMode=Inclusive\n"
              "Filter.Level.All=false\n"
              "Filter.Level.Info=true\nFilter.Level.Minor.Warning=true\nFilter.Level.Major.Warning=true\n"
              "Filter.Level.Minor.Alarm=true\nFilter.Level.Major.Alarm=false\n");

    // One date command alone yields one line. No compare mode follows, because exclusive is the
    // default and only the inclusive mode is written.
    const struct
    {
        const char* command;
        const char* line;
    } dates[] = {
        {"Filter.Date.Before=2024-03-07", "Filter.Date.Before=2024-03-07\n"},
        {"Filter.Date.After=2024-03-07", "Filter.Date.After=2024-03-07\n"},
        {"Filter.DateTime.Before=2024-03-07 01:02:03", "Filter.DateTime.Before=2024-03-07 01:02:03\n"},
        {"Filter.DateTime.After=2024-03-07 01:02:03", "Filter.DateTime.After=2024-03-07 01:02:03\n"},
        {"Filter.Date.DaysBack=12", "Filter.Date.DaysBack=12\n"},
        {"Filter.DateTime.Between=2024-03-07 01:02:03&2024-03-08 04:05:06",
         "Filter.DateTime.Between=2024-03-07 01:02:03 + 2024-03-08 04:05:06\n"},
    };
    for (const auto& date : dates) {
        logFilter one;
        ASSERT_TRUE(one.applyCommand(date.command));
        QString line;
        one.appendSettings(line);
        EXPECT_EQ(line, QString(date.line));
    }
}

// Everything a reader of the filter can see.
QStringList observable(const logFilter& filter)
{
    QStringList seen;
    QString block;
    filter.appendSettings(block);
    // The SQL for both the historical and the current entries is included, so a difference that no
    // reply shows still counts.
    seen << block << filter.whereClause("log", true) << filter.whereClause("log", false);
    for (const QString& key : queryKeys)
        seen << query(filter, key);
    // In other modes this query still answers with a number, as the 0 of a new filter shows, but
    // the block then has no line from which to restore it.
    if (filter.dateMode == logFilter::DaysBack)
        seen << query(filter, "Filter.Date.DaysBack");
    return seen;
}

// Writes a filter's block, applies it line by line to a new filter and expects the two to be
// indistinguishable. Any setting added to the filter must survive this round trip.
TEST(logFilterTest, SettingsBlockFedBackRestoresTheFilter)
{
    QList<QStringList> table = filterTable();
    // The entries added here strain the text form: "B;C" is one entry with a semicolon inside,
    // which a joined "set" line would split in two. The others cover empty values, Between without
    // usable bounds, bounds carried from one mode to another, and a refused line break.
    table.append(QStringList{"Filter.Devices.set=A", "Filter.Devices.add=B;C", "Filter.Devices.add=", "Filter.Groups.set=x;;y"});
    table.append(QStringList{"Filter.Text.add=; leading", "Filter.Processes.set=P"});
    table.append(QStringList{"Filter.Date.Between"});
    table.append(QStringList{"Filter.DateTime.Between="});
    table.append(QStringList{"Filter.Date.Between=2024-01-01+2024-01-31", "Filter.DateTime.Between=bare"});
    table.append(QStringList{"Filter.Devices.add=two\nlines", "Filter.Groups.set=Студия;夜班", "Filter.Text.add=Störung"});
    for (const QStringList& commands : table) {
        logFilter original;
        // Results are ignored on purpose: some of these commands are refused, and a refused one
        // may still have changed the filter. That state has to be restored as well.
        for (const QString& command : commands)
            original.applyCommand(command);
        QString block;
        original.appendSettings(block);

        logFilter restored;
        // The block ends with a newline, so splitting leaves an empty last part, which is skipped.
        // Each remaining line must be accepted as a command in its own right.
        for (const QString& line : block.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(restored.applyCommand(line)) << line.toStdString();
        EXPECT_EQ(observable(restored), observable(original)) << commands.join(" | ").toStdString();
        // The lists are also compared entry by entry, because a joined reply reads the same for
        // one entry "B; C" as for the two entries B and C.
        EXPECT_EQ(restored.devices, original.devices);
        EXPECT_EQ(restored.texts, original.texts);
    }
}
}
