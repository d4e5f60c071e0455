// Log entries: fields, sort texts, comparing, display texts.
#include "deviceLocations.h"
#include "logLbi.h"
#include "logLbiColour.h"

#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Checks the tree entries of the log: each column holds a stored text for sorting and a separate
// display text made on request. The fixture builds a list with eight titled columns, entry() adds
// entries to it, and the tests look columns up by title. Entries also depend on state outside
// themselves: the device map and two static settings, which the fixture puts back to known values
// so that the tests don't affect each other.
const QStringList titles = {"Date & Time", "Group", "Device", "Location", "Process", "State", "Level", "Text"};

class logLbiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creating an entry for an unknown device adds that device to the shared map, so the map
        // is emptied before each test.
        deviceLocations.clear();
        deviceLocations.insert("RTR_MAIN", "MCR");
        view.setColumnCount(int(titles.size()));
        view.setHeaderLabels(titles);
        logLbi::showMilliseconds = false;
        logLbi::minimumHeight = 0;
    }
    void TearDown() override
    {
        // The settings are static and outlive the fixture, so a value left here would carry over
        // into other code in the same run.
        logLbi::showMilliseconds = false;
        logLbi::minimumHeight = 0;
    }

    // The entry is created as a child of the view, which owns and deletes it; tests keep plain
    // pointers and must not delete them.
    logLbi* entry(int level, int state, const QString& device = "RTR_MAIN", QTime time = QTime(10, 15, 30),
                  int msec = 42)
    {
        return new logLbi(&view, QDate(2024, 3, 7), time, msec, level, state, device, "proc", "grp", "text",
                          &colours);
    }

    // A title that isn't in the list gives -1, not an error, so spelling must match exactly.
    static int column(const QString& title) { return int(titles.indexOf(title)); }

    QTreeWidget view;
    logLbiColour colours;
};

TEST_F(logLbiTest, LevelAndStateWords)
{
    struct Case
    {
        int level, state;
        const char* levelWord;
        const char* stateWord;
    };
    // The state word depends on the level: state 0 is blank at level 1 but "OK" at level 2, and
    // even at the unknown level 0. Levels outside 1 to 5 have no word, while unknown states show
    // "?".
    const Case cases[] = {
        {1, 1, "Information", ""},     {1, 0, "Information", ""},    {2, 0, "Minor Warning", "OK"},
        {2, 1, "Minor Warning", "Fail"}, {3, 2, "Major Warning", "Force OK"}, {3, 3, "Major Warning", "Force Fail"},
        {4, 4, "Minor Alarm", "Ack."}, {5, 5, "Major Alarm", "Ignore"}, {5, 6, "Major Alarm", "Latched"},
        {3, 7, "Major Warning", "?"},  {4, -1, "Minor Alarm", "?"},    {0, 0, "", "OK"},
        {6, 1, "", "Fail"},
    };
    for (const Case& c : cases) {
        logLbi* item = entry(c.level, c.state);
        EXPECT_EQ(item->displayText(column("Level")), QString(c.levelWord)) << c.level << "/" << c.state;
        EXPECT_EQ(item->displayText(column("State")), QString(c.stateWord)) << c.level << "/" << c.state;
        // The stored text stays a number whatever word is shown, which is what lets these columns
        // sort by value.
        EXPECT_EQ(item->text(column("Level")), QString::number(c.level));
        EXPECT_EQ(item->text(column("State")), QString::number(c.state));
    }
}

TEST_F(logLbiTest, FieldsSortTextsAndDisplayTexts)
{
    logLbi* item = entry(2, 1);
    // Date parts run from year to millisecond at fixed width, 42 becoming 042, so text order is
    // also time order.
    EXPECT_EQ(item->text(column("Date & Time")), "20240307101530.042");
    EXPECT_EQ(item->text(column("Group")), "grp");
    EXPECT_EQ(item->text(column("Device")), "RTR_MAIN");
    EXPECT_EQ(item->text(column("Location")), "MCR");
    EXPECT_EQ(item->text(column("Process")), "proc");
    EXPECT_EQ(item->text(column("Text")), "text");

    EXPECT_EQ(item->displayText(column("Date & Time")), "Thu Mar 7 2024  10:15:30");
    // The entry already exists when the setting changes, so the display text has to be built at
    // each call, not kept from construction.
    logLbi::showMilliseconds = true;
    EXPECT_EQ(item->displayText(column("Date & Time")), "Thu Mar 7 2024  10:15:30.042");
    EXPECT_EQ(item->displayText(column("Location")), "MCR");
    EXPECT_EQ(item->displayText(column("Device")), "RTR_MAIN");
    EXPECT_EQ(item->displayText(column("Group")), "grp");
    EXPECT_EQ(item->displayText(column("Process")), "proc");
    EXPECT_EQ(item->displayText(column("Text")), "text");
    EXPECT_EQ(item->displayText(99), "");

    // Here the milliseconds are a field of their own without padding, level comes before state,
    // and the location is left out.
    EXPECT_EQ(item->asRevertiveText(), "2024-03-07 10:15:30,42,proc,RTR_MAIN,grp,2,1,text");
    EXPECT_EQ(item->device(), "RTR_MAIN");
    EXPECT_EQ(item->process(), "proc");
    EXPECT_EQ(item->group(), "grp");
    EXPECT_EQ(item->dateTime(), QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30)));
}

TEST_F(logLbiTest, ColumnsAreFoundByTitle)
{
    QTreeWidget other;
    other.setHeaderLabels({"Text", "Level", "Extra"});
    // This entry lives on the stack and is declared after its list, so it is destroyed first and
    // takes itself out of the list.
    logLbi item(&other, QDate(2024, 3, 7), QTime(1, 2, 3), 4, 3, 0, "RTR_MAIN", "p", "g", "hello", &colours);
    EXPECT_EQ(item.text(0), "hello");
    EXPECT_EQ(item.text(1), "3");
    EXPECT_EQ(item.text(2), "");
    EXPECT_EQ(item.displayText(1), "Major Warning");
    EXPECT_EQ(item.displayText(2), "");
}

TEST_F(logLbiTest, UnknownDeviceGetsEmptyLocationAndJoinsTheMap)
{
    logLbi* item = entry(1, 0, "NOT_IN_FILE");
    EXPECT_EQ(item->location(), "");
    EXPECT_EQ(item->text(column("Location")), "");
    // The lookup itself inserts the missing device, with an empty location.
    EXPECT_TRUE(deviceLocations.contains("NOT_IN_FILE"));
}

TEST_F(logLbiTest, SetFieldsReusesTheEntryAndSetLogTextKeepsTheSortText)
{
    logLbi* item = entry(2, 1);
    item->setFields(QDate(2025, 1, 2), QTime(3, 4, 5), 6, 5, 3, "OTHER", "p2", "g2", "new");
    EXPECT_EQ(item->text(column("Date & Time")), "20250102030405.006");
    EXPECT_EQ(item->displayText(column("Level")), "Major Alarm");
    // The location follows the new device: OTHER is not in the map, so the earlier MCR must not
    // remain.
    EXPECT_EQ(item->location(), "");
    item->setLogText("status changed");
    EXPECT_EQ(item->displayText(column("Text")), "status changed");
    // Only the shown text changes; sorting by this column still goes by "new".
    EXPECT_EQ(item->text(column("Text")), "new");
}

TEST_F(logLbiTest, SortingByColumn)
{
    view.setSortingEnabled(true);
    // Same second, different milliseconds; inserted out of order.
    logLbi* late = entry(1, 0, "A", QTime(10, 0, 0), 900);
    logLbi* early = entry(1, 0, "B", QTime(10, 0, 0), 5);
    logLbi* middle = entry(1, 0, "C", QTime(10, 0, 0), 60);
    view.sortByColumn(column("Date & Time"), Qt::AscendingOrder);
    EXPECT_EQ(view.topLevelItem(0), early);
    EXPECT_EQ(view.topLevelItem(1), middle);
    EXPECT_EQ(view.topLevelItem(2), late);

    // Levels and states compare as numbers: 10 after 9, -1 before 0.
    late->setFields(QDate(2024, 3, 7), QTime(10, 0, 0), 0, 10, -1, "A", "p", "g", "t");
    // Levels become 10, 9 and 2. Compared as text, "10" would come before "2" and "9"; as numbers
    // the order is middle, early, late.
    early->setFields(QDate(2024, 3, 7), QTime(10, 0, 0), 0, 9, 0, "B", "p", "g", "t");
    middle->setFields(QDate(2024, 3, 7), QTime(10, 0, 0), 0, 2, 6, "C", "p", "g", "t");
    view.sortByColumn(column("Level"), Qt::AscendingOrder);
    EXPECT_EQ(view.topLevelItem(0), middle);
    EXPECT_EQ(view.topLevelItem(1), early);
    EXPECT_EQ(view.topLevelItem(2), late);
    view.sortByColumn(column("Level"), Qt::DescendingOrder);
    EXPECT_EQ(view.topLevelItem(0), late);
    // States are now -1 for late, 0 for early and 6 for middle, so ascending order reverses the
    // level order.
    view.sortByColumn(column("State"), Qt::AscendingOrder);
    EXPECT_EQ(view.topLevelItem(0), late);
    EXPECT_EQ(view.topLevelItem(2), middle);

    EXPECT_EQ(late->compare(early, column("Level"), true), 1);
    EXPECT_EQ(early->compare(late, column("Level"), true), -1);
    EXPECT_EQ(late->compare(late, column("Level"), true), 0);
    // Text columns compare as text.
    EXPECT_LT(late->compare(early, column("Device"), true), 0);
    view.sortByColumn(column("Device"), Qt::DescendingOrder);
    EXPECT_EQ(view.topLevelItem(0), middle);
}

TEST_F(logLbiTest, TextColumnsCompareAsTheToolkitDoes)
{
    // In an English locale the toolkit sorts "a" before "B", unlike a
    // comparison of character codes.
    const QLocale before;
    // The default locale is shared by the whole process, hence the copy kept in before and put
    // back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTreeWidgetItem plainA, plainB;
    plainA.setText(0, "a");
    plainB.setText(0, "B");
    // Confirms the premise with plain toolkit items first. By character code "B" (66) comes before
    // "a" (97), so the checks below can tell the two ways of comparing apart.
    ASSERT_TRUE(plainA < plainB);

    logLbi* upper = entry(2, 0, "B");
    logLbi* lower = entry(3, 0, "a");
    EXPECT_LT(lower->compare(upper, column("Device"), true), 0);
    EXPECT_GT(upper->compare(lower, column("Device"), true), 0);
    EXPECT_EQ(upper->compare(upper, column("Device"), true), 0);
    view.setSortingEnabled(true);
    view.sortByColumn(column("Device"), Qt::AscendingOrder);
    EXPECT_EQ(view.topLevelItem(0), lower);
    EXPECT_EQ(view.topLevelItem(1), upper);
    QLocale::setDefault(before);
}

TEST_F(logLbiTest, NewEntriesTakeTheirPlaceInASortedList)
{
    view.setSortingEnabled(true);
    view.sortByColumn(column("Date & Time"), Qt::DescendingOrder);
    // The sort order is set before any entry exists and not requested again, so each entry must
    // find its place as it is added.
    logLbi* second = entry(1, 0, "A", QTime(10, 0, 2));
    logLbi* first = entry(1, 0, "B", QTime(10, 0, 1));
    logLbi* third = entry(1, 0, "C", QTime(10, 0, 3));
    EXPECT_EQ(view.topLevelItem(0), third);
    EXPECT_EQ(view.topLevelItem(1), second);
    EXPECT_EQ(view.topLevelItem(2), first);
}

TEST_F(logLbiTest, HeightFollowsFontAndMinimumHeight)
{
    logLbi* item = entry(1, 0);
    const int line = QFontMetrics(view.font()).height();
    EXPECT_EQ(item->height(), line);
    logLbi::minimumHeight = line + 10;
    // The entry was measured under the old minimum; setup() measures it again with the new one.
    item->setup();
    EXPECT_EQ(item->height(), line + 10);

    logLbi loose(nullptr, QDate(2024, 3, 7), QTime(1, 2, 3), 0, 1, 0, "RTR_MAIN", "", "", "x", nullptr);
    // The raised minimum would still apply here. With it back at 0, an entry without a list has no
    // font to measure and gets height 0.
    logLbi::minimumHeight = 0;
    loose.setup();
    EXPECT_EQ(loose.height(), 0);
}
}
