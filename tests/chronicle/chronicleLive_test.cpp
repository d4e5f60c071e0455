// New log entries as the log drivers report them: the report's layout, the
// rules for a full list, single instances, Never mode and the day purge, and
// reports that come through the comms client's thread and the queue worker.
#include "chronicleFixture.h"
#include "LogDrawEvent.h"
#include "logFilter.h"
#include "logInstanceRegistry.h"
#include "logQueueWorker.h"
#include "velk_logReport.h"
#include "velk_text.h"
#include "velk_shim_simulation.h"

#include <QSet>
#include <atomic>
#include <thread>

namespace {

// Each row gives one raw report to a new control. An accepted row is checked twice, by the entry's
// own text and by the answer to "Log.All", so the two ways of writing an entry cannot drift apart;
// a null `shown` means the list must stay empty.
TEST_F(chronicleTest, ReportLayoutsThatAreAcceptedOrDropped)
{
    struct Case
    {
        const char* name;
        // Raw bytes rather than a QString, because the encoding is part of what is tested: the
        // bytes E9 74 E9 are not valid UTF-8, and the expected "été" shows that they are then read
        // as Latin-1.
        std::string value;
        const char* shown; // the entry in the layout of "Log.All"; null when nothing is added
    };
    const Case cases[] = {
        {"eight fields", "2018-04-27 07:01:24,45,proc,dev,grp,4,1,text",
         "2018-04-27 07:01:24,45,proc,dev,grp,4,1,text"},
        {"two spaces between date and time", "2018-04-27  07:01:24,45,p,d,g,2,0,t", "2018-04-27 07:01:24,45,p,d,g,2,0,t"},
        {"spaces around", " 2018-04-27 07:01:24 ,1,p,d,g,2,0,t", "2018-04-27 07:01:24,1,p,d,g,2,0,t"},
        {"empty fields", "2018-04-27 07:01:24,,,,,,,t", "2018-04-27 07:01:24,0,,,,0,0,t"},
        {"numbers read like atoi", "2018-04-27 07:01:24,45ms,p,d,g,5x,-1,t", "2018-04-27 07:01:24,45,p,d,g,5,-1,t"},
        {"UTF-8 text", "2018-04-27 07:01:24,0,p,Студия,g,1,0,Пожар", "2018-04-27 07:01:24,0,p,Студия,g,1,0,Пожар"},
        {"Latin-1 text", "2018-04-27 07:01:24,0,p,d,g,1,0,\xe9t\xe9", "2018-04-27 07:01:24,0,p,d,g,1,0,été"},
        {"a comma in the text: nine fields", "2018-04-27 07:01:24,45,p,d,g,4,1,a,b", nullptr},
        {"seven fields", "2018-04-27 07:01:24,45,p,d,g,4,1", nullptr},
        {"date and time joined by T", "2018-04-27T07:01:24,45,p,d,g,4,1,t", nullptr},
        {"three pieces in the first field", "2018-04-27 07:01:24 x,45,p,d,g,4,1,t", nullptr},
        {"no text", "2018-04-27 07:01:24,45,p,d,g,4,1,", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        chronicle* c = make();
        chronicleProbe::report(*c, row.value);
        if (row.shown) {
            // This has to be an ASSERT, since the next line reads entry 0.
            ASSERT_EQ(c->topLevelItemCount(), 1);
            EXPECT_EQ(entry(c, 0)->asRevertiveText(), QString::fromUtf8(row.shown));
            EXPECT_EQ(send(c, "return=Log.All"), "Log.All=" + QString::fromUtf8(row.shown));
        } else {
            EXPECT_EQ(c->topLevelItemCount(), 0);
        }
        // Destroys the control, so the next row starts with an empty list and its count of 0 or 1
        // stands for that row alone.
        controls.clear();
    }
}

// What "Log.All" answers is what a driver reports: read by the live reader,
// and sent to a second control as a report, it shows the same entry. A text
// from the log database may hold a ","; the answer keeps it, which the live
// reader refuses as it refuses such a report, and the answer's reader takes
// as the text.
TEST_F(chronicleTest, TheLogAllAnswerReadsBackAsAReport)
{
    chronicle* c = make("first");
    chronicle* again = make("second");
    // The ";" in the text must pass through unchanged: only a "," separates fields. The Cyrillic
    // letters cover the way to UTF-8 and back.
    chronicleProbe::report(*c, "2018-04-27 07:01:24,45,proc,Студия,grp,4,1,Пожар; 2 этаж");
    // Cuts off the name and "=", which a report does not carry, so that what is left has the eight
    // fields of a driver's report.
    const QString answer = send(c, "return=Log.All").mid(int(qstrlen("Log.All=")));
    velk_logReport read;
    ASSERT_TRUE(velk_parseLogReport(velk_toStdString(answer), &read));
    EXPECT_EQ(read.when, QDateTime(QDate(2018, 4, 27), QTime(7, 1, 24)));
    EXPECT_EQ(read.msec, 45);
    EXPECT_EQ(read.device, "Студия");
    EXPECT_EQ(read.text, "Пожар; 2 этаж");
    chronicleProbe::report(*again, velk_toStdString(answer));
    EXPECT_EQ(send(again, "return=Log.All"), "Log.All=" + answer);

    logLbi* stored = entry(c, 0);
    // The entry is rewritten in place because no live report could bring this text in. The order
    // of arguments differs from the report's: level and state come before the names, and the
    // device before the process, which is why the answer below reads "p,d".
    stored->setFields(QDate(2018, 4, 27), QTime(7, 1, 25), 0, 2, 0, "d", "p", "g", "fan 1, fan 2");
    const QString withComma = send(c, "return=Log.All");
    EXPECT_EQ(withComma, "Log.All=2018-04-27 07:01:25,0,p,d,g,2,0,fan 1, fan 2");
    const std::string text = velk_toStdString(withComma.mid(int(qstrlen("Log.All="))));
    // The comma in "fan 1, fan 2" makes nine fields, which the default form refuses. The answer
    // form takes everything after the seventh comma as the text.
    EXPECT_FALSE(velk_parseLogReport(text, &read));
    ASSERT_TRUE(velk_parseLogReport(text, &read, velk_logReportForm::answer));
    EXPECT_EQ(read.text, "fan 1, fan 2");
}

// A number beyond int reads as the nearest int, not as whatever its low bits
// give (4294967297 is no level 1).
TEST_F(chronicleTest, ReportNumbersBeyondIntAreClamped)
{
    chronicle* c = make();
    // 99999999999 lies above 2147483647 and is held there. Cut to 32 bits, 4294967297 would become
    // 1 and -4294967297 would become -1, both of which look like ordinary values, so a wrong
    // conversion would go unnoticed in use.
    chronicleProbe::report(*c, "2018-04-27 07:01:24,99999999999,p,d,g,4294967297,-4294967297,t");
    ASSERT_EQ(c->topLevelItemCount(), 1);
    EXPECT_EQ(send(c, "return=Log.All"), "Log.All=2018-04-27 07:01:24,2147483647,p,d,g,2147483647,-2147483648,t");
}

TEST_F(chronicleTest, AReportNamesItsLevelStateAndMilliseconds)
{
    chronicle* c = make();
    // The helper takes its arguments in the order of the report: time, milliseconds, process,
    // device, group, level, state, text. Swapping process and device still compiles, so the three
    // names are chosen to differ and are asked for one by one below.
    chronicleProbe::report(*c, logReport("2018-04-27 07:01:24", 45, "psu", "RTR_MAIN", "MCR", 4, 1, "PSU 1 failed"));
    const logLbi* e = entry(c, 0);
    EXPECT_EQ(e->level(), 4);
    EXPECT_EQ(e->state(), 1);
    EXPECT_EQ(e->msec(), 45);
    // Column 5 shows the name of the level and column 4 the name of the state, not the numbers
    // from the report: level 4 reads "Minor Alarm" and state 1 reads "Fail".
    EXPECT_EQ(e->displayText(5), "Minor Alarm");
    EXPECT_EQ(e->displayText(4), "Fail");
    EXPECT_EQ(send(c, "return=Log.Device"), "Log.Device=RTR_MAIN");
    EXPECT_EQ(send(c, "return=Log.Process"), "Log.Process=psu");
    EXPECT_EQ(send(c, "return=Log.Group"), "Log.Group=MCR");
    EXPECT_EQ(c->currentItem(), e) << "following: the new entry is selected";
}

TEST_F(chronicleTest, EntriesTakeTheirPlaceInDateOrder)
{
    chronicle* c = make();
    // The times arrive out of order and 10:00:01 comes twice, so a report has to be placed at the
    // start, in the middle and at the end. Each text repeats its time, which lets the texts alone
    // show the order; both entries of 10:00:01 must survive.
    for (const char* time : {"10:00:05", "10:00:01", "10:00:09", "10:00:01", "10:00:03"})
        chronicleProbe::report(*c, logReport(QString("2024-03-07 ") + time, 0, "p", "d", "g", 1, 0, time));
    EXPECT_EQ(texts(c), QStringList({"10:00:01", "10:00:01", "10:00:03", "10:00:05", "10:00:09"}));
    // Newest means the last to arrive, not the latest by date: 10:00:03 came last and is selected
    // although 10:00:05 and 10:00:09 stand below it.
    EXPECT_EQ(static_cast<logLbi*>(c->currentItem())->logText(), "10:00:03") << "the newest report is current";
}

TEST_F(chronicleTest, FilterDecidesWhichReportsAreShown)
{
    chronicle* c = make();
    // The "%" stands for any run of characters, so RTR_MAIN matches and VTR_1 does not. Each of
    // the two refused reports breaks one condition only: the second has the wrong device, the
    // third has level 1, which the next command switches off.
    send(c, "Filter.Devices.set=RTR_%");
    send(c, "Filter.Level.Info=false");
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:00", 0, "p", "RTR_MAIN", "g", 2, 0, "shown"));
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:01", 0, "p", "VTR_1", "g", 2, 0, "other device"));
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:02", 0, "p", "RTR_MAIN", "g", 1, 0, "information"));
    EXPECT_EQ(texts(c), QStringList({"shown"}));
}

TEST_F(chronicleTest, SingleInstanceKeepsOnlyTheNewestEntryOfAProcess)
{
    chronicle* c = make();
    send(c, "ShowSingleInstance=true");
    chronicleProbe::reloadTimer(*c)->stop();
    send(c, "Filter.Level.Major.Alarm=false");
    // Each report of process P removes the one before it, so of "P 0", "P 1" and "P 2" the last
    // remains. Q is another process and leaves P alone.
    for (int i = 0; i < 3; ++i)
        chronicleProbe::report(*c, logReport(QString("2024-03-07 10:00:0%1").arg(i), 0, "P", "d", "g", 2, 1,
                                             QString("P %1").arg(i)));
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:05", 0, "Q", "d", "g", 2, 1, "Q 0"));
    EXPECT_EQ(texts(c), QStringList({"P 2", "Q 0"}));
    // Level 5 is the major alarm switched off above, so the filter refuses this report. "P 2" goes
    // all the same, because the removal comes before the filter: an entry that no longer gives the
    // state of its process must not stay.
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:06", 0, "P", "d", "g", 5, 1, "rejected"));
    EXPECT_EQ(texts(c), QStringList({"Q 0"})) << "a rejected report still removes its process";
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:07", 0, "P", "d", "g", 2, 0, ""));
    EXPECT_EQ(texts(c), QStringList({"Q 0"})) << "and so does one without text";
}

TEST_F(chronicleTest, AFullListReusesTheEntryThatGoesOutOfSight)
{
    chronicle* c = make();
    send(c, "MaxShow=3");
    // A changed setting leaves a reload pending. Stopping its timer keeps that reload from
    // clearing the entries the test is about to add by hand.
    chronicleProbe::reloadTimer(*c)->stop();
    chronicleProbe::addStatus(*c, 2, "status first");
    logLbi* status = entry(c, 0);
    // Dated 09:00 on the day of the reports, so that the status entry sorts ahead of them and is
    // the one that goes out of sight when the list is full.
    status->setFields(QDate(2024, 3, 7), QTime(9, 0), 0, 2, 0, "Database", "", "", "status first");
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:01", 0, "p", "d", "g", 1, 0, "a"));
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:02", 0, "p", "d", "g", 1, 0, "b"));
    ASSERT_EQ(texts(c), QStringList({"status first", "a", "b"}));
    ASSERT_TRUE(chronicleProbe::statusItems(*c).contains(status));

    // The fourth entry for a list of three. The item in row 0 is taken out, filled with "c" and
    // put back in date order as row 2, which the pointer comparison below proves; a new item would
    // have another address.
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:03", 0, "p", "d", "g", 1, 0, "c"));
    EXPECT_EQ(texts(c), QStringList({"a", "b", "c"}));
    EXPECT_EQ(entry(c, 2), status) << "the first entry became the new one, at the end";
    // If the reused item were still counted among the status entries, removing those when rows
    // arrive would take a real log entry with them.
    EXPECT_FALSE(chronicleProbe::statusItems(*c).contains(status)) << "and is no status entry any more";
    EXPECT_EQ(c->currentItem(), status);

    send(c, "SortAscending=false"); // reloads: the list starts empty
    chronicleProbe::reloadTimer(*c)->stop();
    for (const auto& [time, text] : {std::pair{"10:00:10", "x"}, {"10:00:11", "y"}, {"10:00:12", "z"}})
        chronicleProbe::report(*c, logReport(QString("2024-03-07 ") + time, 0, "p", "d", "g", 1, 0, text));
    // Older than x, y and z, so it goes to the top, and z at the bottom is given up for it.
    // Descending changes the end at which entries are lost; the rows still run from the oldest to
    // the newest.
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:05", 0, "p", "d", "g", 1, 0, "w"));
    EXPECT_EQ(texts(c), QStringList({"w", "x", "y"})) << "descending: the last entry is reused";
}

TEST_F(chronicleTest, NeverModeChangesNothingNotEvenThePurge)
{
    chronicle* c = make();
    send(c, "Filter.Date.DaysBack=1");
    chronicleProbe::reloadTimer(*c)->stop();
    // Constructed with the list as its parent, the entry goes in directly, past the filter and the
    // purge that a report would meet. The tree widget owns it from then on.
    new logLbi(c, QDate(2000, 1, 1), QTime(10, 0), 0, 1, 0, "d", "p", "g", "old", nullptr);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // A purge date before today makes a purge due at the next report. Without this, the old entry
    // could stay merely because no purge was due.
    chronicleProbe::setPurgeDate(*c, yesterday);
    send(c, "scrollMode=Never");
    // Dated now, so that the days-back filter would let it through: if it is missing, Never mode
    // is the reason and not its date.
    chronicleProbe::report(*c, logReport(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), 0, "p", "d",
                                         "g", 1, 0, "new"));
    EXPECT_EQ(texts(c), QStringList({"old"}));
    EXPECT_EQ(chronicleProbe::purgeDate(*c), yesterday);
}

TEST_F(chronicleTest, TheFirstReportOfADayPurgesEntriesOlderThanTheDaysBack)
{
    chronicle* c = make();
    send(c, "Filter.Date.DaysBack=1");
    chronicleProbe::reloadTimer(*c)->stop();
    const QDate today = QDate::currentDate();
    // Entries as an earlier load left them.
    for (int daysAgo : {3, 2, 1, 0})
        new logLbi(c, today.addDays(-daysAgo), QTime(12, 0), 0, 1, 0, "d", "p", "g",
                   QString("%1 days ago").arg(daysAgo), nullptr);
    chronicleProbe::setPurgeDate(*c, today.addDays(-1));
    // The filter refuses this report for its date, yet it sets off the purge: the purge comes
    // first and depends on today's date, not on the date in the report.
    chronicleProbe::report(*c, logReport("2000-01-01 00:00:00", 0, "p", "d", "g", 1, 0, "rejected"));
    EXPECT_EQ(texts(c), QStringList({"1 days ago", "0 days ago"})) << "everything before yesterday goes";
    EXPECT_EQ(chronicleProbe::purgeDate(*c), today);

    // Once a day only.
    new logLbi(c, today.addDays(-5), QTime(12, 0), 0, 1, 0, "d", "p", "g", "late arrival", nullptr);
    chronicleProbe::report(*c, logReport("2000-01-01 00:00:00", 0, "p", "d", "g", 1, 0, "rejected"));
    // The two entries kept before and the late arrival, which is five days old but stays because
    // the purge date already is today.
    EXPECT_EQ(c->topLevelItemCount(), 3);
}

// The purge and the filter count the same days at either end of the range.
TEST_F(chronicleTest, ThePurgeAtTheEndsOfTheDaysBackRange)
{
    const struct
    {
        const char* name;
        // Both ends of int. Days are subtracted from today, so the most negative value puts the
        // bound far in the future and the largest puts it millions of years in the past. Negating
        // -2147483648 as an int would overflow, so the calculation needs a wider type.
        const char* days;
        QStringList kept;
    } cases[] = {
        {"most negative: every entry lies before the bound", "-2147483648", {}},
        {"largest: no entry lies before the bound", "2147483647", {"ancient", "today"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        chronicle* c = make();
        send(c, QString("Filter.Date.DaysBack=") + row.days);
        chronicleProbe::reloadTimer(*c)->stop();
        const QDate today = QDate::currentDate();
        new logLbi(c, QDate(1900, 1, 1), QTime(12, 0), 0, 1, 0, "d", "p", "g", "ancient", nullptr);
        // Midnight is the earliest time of today, so the entry also shows that the purge compares
        // days and not times of day.
        new logLbi(c, today, QTime(0, 0), 0, 1, 0, "d", "p", "g", "today", nullptr);
        chronicleProbe::setPurgeDate(*c, today.addDays(-1));
        // A report without a text adds nothing; the purge runs all the same.
        chronicleProbe::report(*c, logReport("2000-01-01 00:00:00", 0, "p", "d", "g", 1, 0, ""));
        EXPECT_EQ(texts(c), row.kept);
        // The setting must read back exactly as it was given, even where the bound it leads to is
        // beyond any real date.
        EXPECT_EQ(send(c, "return=Filter.Date.DaysBack"), QString("Filter.Date.DaysBack=") + row.days);
        controls.clear();
    }
}

TEST_F(chronicleTest, OtherDateModesNeverPurge)
{
    chronicle* c = make();
    send(c, "Filter.Date.Before=2100-01-01");
    chronicleProbe::reloadTimer(*c)->stop();
    new logLbi(c, QDate(2000, 1, 1), QTime(12, 0), 0, 1, 0, "d", "p", "g", "old", nullptr);
    // Dated before 2100, the entry from 2000 fits the mode and stays. The purge date is still null
    // afterwards, so the purge was not merely without effect: it did not run.
    chronicleProbe::report(*c, logReport("2000-01-02 00:00:00", 0, "p", "d", "g", 1, 0, ""));
    EXPECT_EQ(texts(c), QStringList({"old"}));
    EXPECT_TRUE(chronicleProbe::purgeDate(*c).isNull());
}

// Through the comms client's thread and the one queue worker of the process.
class chronicleCommsTest : public chronicleTest
{
protected:
    void SetUp() override { velk_shim_simulation::reset(); }
    void TearDown() override
    {
        // The base fixture is torn down first and the simulation reset after it, so that nothing
        // of the test still uses the simulated drivers when they go back to their start.
        chronicleTest::TearDown();
        velk_shim_simulation::reset();
    }

    // A control registered for the demo facility's information driver 20.
    chronicle* listening(const char* name)
    {
        chronicle* c = make(name);
        send(c, "VelkDriver=20");
        // Setting the driver alone registers nothing; that happens in the reload. Calling it
        // directly saves waiting for the reload timer.
        c->ReloadLog();
        return c;
    }

    // Counts by the device that inject() writes, so the control's own status entries in the list
    // do not disturb the numbers the tests wait for.
    static int liveEntries(const chronicle* c)
    {
        int count = 0;
        for (int row = 0; row < c->topLevelItemCount(); ++row)
            count += entry(c, row)->device() == "RTR_MAIN" ? 1 : 0;
        return count;
    }

    // Sends reports one second apart, so that date order is also the order of sending: number 61
    // gets 10:01:01 and the text "report 0061". Static and without shared state, because one test
    // calls it from a thread of its own. `first` continues the numbering of an earlier call.
    static void inject(int number, int first = 0)
    {
        for (int i = first; i < first + number; ++i) {
            const std::string text = logReport(QString("2024-03-07 10:%1:%2").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                                               i % 1000, "psu", "RTR_MAIN", "MCR", 1 + i % 5, i % 7,
                                               QString("report %1").arg(i, 4, 10, QChar('0')));
            velk_shim_simulation::injectInfo(20, 1 + i % 1000, text.c_str());
        }
    }
};

TEST_F(chronicleCommsTest, ReportsReachEveryRegisteredControlInOrder)
{
    velk_debugCapture debug;
    chronicle* a = listening("a");
    chronicle* b = listening("b");
    inject(20);
    // The reports end as events for the GUI thread, so the wait has to run the event loop; a plain
    // sleep would never see them arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveEntries(a) == 20 && liveEntries(b) == 20; }, 20000));
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected.append(QString("report %1").arg(i, 4, 10, QChar('0')));
    for (const chronicle* c : {a, b}) {
        QStringList live;
        // Other entries of the control may stand in the list, so only the injected texts are
        // compared, in the order of the rows.
        for (const QString& text : texts(c))
            if (text.startsWith("report"))
                live.append(text);
        EXPECT_EQ(live, expected);
    }
    // Waited for rather than checked at once: the worker may write this line after the last entry
    // has already been shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return debug.contains("LQT - All revertives fired.\n"); }, 20000));
    EXPECT_TRUE(debug.contains("On revertive."));
    EXPECT_TRUE(debug.contains("customEvent. 3627"));
    bool transferred = false;
    for (const QString& line : debug.lines())
        transferred = transferred || (line.startsWith("LQT - Transferred ") && line.contains(" revertives for queue #"));
    EXPECT_TRUE(transferred);
}

TEST_F(chronicleCommsTest, VelkDriverPiecesThatAreDeviceNumbers)
{
    chronicle* c = make();
    // Of the six pieces, 12 and 7 are numbers in range. 0 and 1000 lie just outside, "abc" is no
    // number and one piece is empty. The simulation knows neither 12 nor 7, so each attempt leaves
    // a line that can be counted.
    send(c, "VelkDriver=12,abc,0,,1000,7");
    velk_debugCapture debug;
    c->ReloadLog();
    EXPECT_TRUE(debug.contains("velk_shim_loader: reg: unknown device 12"));
    EXPECT_TRUE(debug.contains("velk_shim_loader: reg: unknown device 7"));
    int registrations = 0;
    for (const QString& line : debug.lines())
        registrations += line.startsWith("velk_shim_loader: reg: unknown device") ? 1 : 0;
    EXPECT_EQ(registrations, 2) << "0, 1000 and abc are skipped";
    EXPECT_EQ(velk_shim_simulation::lastRegistration(), "reg 7 1 1000 1");
}

TEST_F(chronicleCommsTest, ANewDriverListTakesEffectAtTheNextReload)
{
    chronicle* c = listening("log");
    inject(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveEntries(c) == 1; }, 20000));
    // Changing the list unregisters at once. Going back to 20 restores the setting but not the
    // registration, so the report injected next must be lost.
    send(c, "VelkDriver=10");
    send(c, "VelkDriver=20");
    inject(1, 1);
    velk_shim_simulation::flush();
    // Proving that nothing arrives needs the report to have had its chance: the simulation is
    // flushed, the worker gets 100 ms, and events already posted are delivered before the count.
    QTest::qWait(100);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(liveEntries(c), 1) << "unregistered, and nothing registered until the next reload";
    c->ReloadLog();
    // The reload kept the first entry and registered again, so the count goes from 1 to 2. The
    // report sent in between is not made up for.
    inject(1, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveEntries(c) == 2; }, 20000));

    send(c, "reset");
    chronicleProbe::reloadTimer(*c)->stop();
    send(c, "dbEnable=false");
    send(c, "dbEnable_reserve=false");
    chronicleProbe::reloadTimer(*c)->stop();
    inject(1, 3);
    velk_shim_simulation::flush();
    QTest::qWait(100);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(liveEntries(c), 0) << "the reset emptied the list and unregistered";
    // The reset ends the registration but keeps the driver list, so a later reload can register
    // again.
    EXPECT_EQ(send(c, "return=VelkDriver"), "VelkDriver=20");
}

TEST_F(chronicleCommsTest, DestroyingOneControlWhileReportsFlowLeavesTheOtherWorking)
{
    chronicle* keeper = listening("keeper");
    // Made outside the fixture's list, so that the test can destroy it at a moment of its
    // choosing. For the same reason both databases have to be switched off here by hand.
    auto doomed = std::make_unique<chronicle>(nullptr, "doomed", Qt::WindowFlags());
    send(doomed.get(), "dbEnable=false");
    send(doomed.get(), "dbEnable_reserve=false");
    send(doomed.get(), "VelkDriver=20");
    doomed->ReloadLog();

    std::atomic<bool> done{false};
    // The reports come from a second thread because this one must run the event loop and destroy a
    // control while they are still flowing.
    std::thread driver([&done] {
        inject(60);
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveEntries(doomed.get()) >= 3; }, 20000));
    // Three entries are shown, so the control is surely in use when it goes. Events and queue
    // contents meant for it must neither reach the destroyed object nor hold up the other control,
    // which still has to receive all 60.
    doomed.reset(); // reports still queued for it, and more on their way
    driver.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveEntries(keeper) == 60; }, 30000));
    EXPECT_EQ(logInstanceRegistry::count(), 1);
}

TEST_F(chronicleCommsTest, TheWorkerAndTheRegistryGoWithTheLastControl)
{
    // Both checks need a process in which no control is left from an earlier test; otherwise the
    // instance numbers and the counts of log lines below would be off.
    ASSERT_EQ(logInstanceRegistry::count(), 0);
    ASSERT_FALSE(logQueueWorker::exists());
    velk_debugCapture debug;
    chronicle* a = make("a");
    chronicle* b = make("b");
    EXPECT_EQ(chronicleProbe::instanceId(*a), 0);
    EXPECT_EQ(chronicleProbe::instanceId(*b), 1);
    // Each control has its own queue, but they share one thread: two constructor lines and a
    // single thread start.
    EXPECT_EQ(debug.count("LQT - log queue constructor called\n"), 2);
    EXPECT_EQ(debug.count("LQT - Thread started from a queue ok\n"), 1);
    EXPECT_TRUE(logQueueWorker::exists());

    debug.clear();
    controls.clear();
    const QStringList lines = debug.lines();
    // Gives -1 for a line that is missing. Since `stopping` is asserted to be 0 or more, each
    // comparison after it also proves that the later line was written at all.
    const auto at = [&lines](const char* line) { return int(lines.lastIndexOf(QLatin1String(line))); };
    const int stopping = at("LQT - log queue thread is stopping\n");
    const int waiting = at("LQT - waiting on log queue termination\n");
    const int exiting = at("LQT - log queue thread is exiting...\n");
    const int complete = at("LQT - log queue thread termination complete\n");
    const int finished = at("LQT - log queue destructor finished\n");
    EXPECT_EQ(debug.count("LQT - log queue destructor called\n"), 2);
    EXPECT_EQ(debug.count("LQT - log queue thread is stopping\n"), 1) << "with the last queue only";
    ASSERT_GE(stopping, 0);
    EXPECT_LT(stopping, waiting);
    // "waiting" and "exiting" come from two threads, so their order to each other is open and is
    // not compared. Both must follow "stopping" and come before "complete".
    EXPECT_LT(stopping, exiting);
    EXPECT_LT(waiting, complete);
    EXPECT_LT(exiting, complete);
    EXPECT_LT(complete, finished);
    EXPECT_FALSE(logQueueWorker::exists());
    EXPECT_EQ(logInstanceRegistry::count(), 0);

    chronicle* again = make("again");
    EXPECT_EQ(chronicleProbe::instanceId(*again), 0) << "the numbers start again";
}

TEST_F(chronicleCommsTest, AReportForAControlThatIsGoneIsDropped)
{
    chronicle* c = make();
    const int id = chronicleProbe::instanceId(*c);
    auto report = std::make_unique<velk_queued_revertive>();
    report->value = logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "late");
    // The event goes to a control that exists but carries a number nobody has, so the number and
    // not the receiver decides. The event takes over the report, and postEvent takes over the
    // event, which is why it is created with new.
    QCoreApplication::postEvent(c, new LogDrawEvent(std::move(report), true, id + 100));
    QCoreApplication::sendPostedEvents(c);
    EXPECT_EQ(c->topLevelItemCount(), 0) << "no control under that number";
}

} // namespace
