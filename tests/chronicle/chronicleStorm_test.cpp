// The log control in an alarm storm: reports handed over in batches, each
// report checked in its order, the newest selected once per batch; a storm
// beyond the queue's room shows its newest reports, counts the rest in an
// entry of its own, keeps the GUI thread answering, and a reload from the
// log database shows what went past.
#include "chronicleFixture.h"
#include "LogDrawEvent.h"
#include "logDatabase.h"
#include "velk_codes.h"
#include "velk_shim_simulation.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <future>
#include <set>

namespace {

const QRegularExpression wentPastText(
    "^(\\d+) log entries went past faster than the list could show them; reload to show them$");

// The entries that count what went past, by their counts.
QList<int> wentPastCounts(const chronicle* c)
{
    QList<int> counts;
    for (const QString& text : texts(c)) {
        const QRegularExpressionMatch match = wentPastText.match(text);
        if (match.hasMatch())
            counts.append(match.captured(1).toInt());
    }
    return counts;
}

// One event as the queue worker posts it.
void handOver(chronicle* c, const std::vector<std::string>& values, int wentPast)
{
    logReportBatch::reportList reports;
    for (const std::string& value : values) {
        auto report = std::make_unique<velk_queued_revertive>();
        report->value = value;
        reports.push_back(std::move(report));
    }
    LogDrawEvent event(logReportBatch(std::move(reports), wentPast, nullptr), true, chronicleProbe::instanceId(*c));
    QCoreApplication::sendEvent(c, &event);
}

QString todayAt(const char* time)
{
    return QDate::currentDate().toString("yyyy-MM-dd ") + time;
}

// Each report of a batch passes the checks of a single report, in order:
// single instance, the filter and the day purge; the list selects the
// newest entry shown once for the whole batch.
TEST_F(chronicleTest, ABatchChecksEachReportInOrderAndSelectsOnce)
{
    chronicle* c = make();
    for (const char* command : {"ShowSingleInstance=true", "Filter.Level.Major.Alarm=false", "Filter.Date.DaysBack=1"})
        send(c, command);
    chronicleProbe::reloadTimer(*c)->stop();
    const QDate today = QDate::currentDate();
    for (int daysAgo : {3, 2, 1})
        new logLbi(c, today.addDays(-daysAgo), QTime(12, 0), 0, 1, 0, "d", "old", "g",
                   QString("%1 days ago").arg(daysAgo), nullptr);
    chronicleProbe::setPurgeDate(*c, today.addDays(-1));
    QSignalSpy changed(c, &QTreeWidget::currentItemChanged);

    handOver(c,
             {logReport(todayAt("00:00:01"), 0, "P", "d", "g", 2, 1, "P 1"),
              logReport(todayAt("00:00:02"), 0, "Q", "d", "g", 2, 1, "Q 1"),
              logReport(todayAt("00:00:03"), 0, "P", "d", "g", 2, 1, "P 2"),
              logReport(todayAt("00:00:04"), 0, "P", "d", "g", 5, 1, "P rejected"),
              logReport(todayAt("00:00:05"), 0, "R", "d", "g", 2, 1, "R 1"),
              logReport(todayAt("00:00:06"), 0, "S", "d", "g", 2, 1, "S 1"),
              logReport(todayAt("00:00:07"), 0, "S", "d", "g", 2, 1, "S 2"),
              "not a report"},
             0);
    EXPECT_EQ(texts(c), QStringList({"1 days ago", "Q 1", "R 1", "S 2"}))
        << "the purge ran once, the rejected report still removed its process";
    EXPECT_EQ(chronicleProbe::purgeDate(*c), today);
    ASSERT_TRUE(c->currentItem());
    EXPECT_EQ(static_cast<logLbi*>(c->currentItem())->logText(), "S 2");
    EXPECT_EQ(changed.count(), 1) << "one selection for the batch";

    // The newest shown was removed again later in the same batch: the one
    // before it is not selected instead, nothing is.
    changed.clear();
    handOver(c,
             {logReport(todayAt("00:00:08"), 0, "T", "d", "g", 2, 1, "T 1"),
              logReport(todayAt("00:00:09"), 0, "T", "d", "g", 5, 1, "T rejected")},
             0);
    EXPECT_EQ(texts(c), QStringList({"1 days ago", "Q 1", "R 1", "S 2"}));
    EXPECT_EQ(static_cast<logLbi*>(c->currentItem())->logText(), "S 2");
    EXPECT_EQ(changed.count(), 0);
}

// Reports that went past are counted in one entry until the list is emptied;
// Never mode shows nothing of them either.
TEST_F(chronicleTest, OneEntryCountsTheReportsThatWentPast)
{
    chronicle* c = make();
    handOver(c, {logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "newest")}, 7);
    EXPECT_EQ(wentPastCounts(c), QList<int>({7}));
    EXPECT_TRUE(texts(c).contains("newest"));
    handOver(c, {logReport("2024-03-07 10:00:01", 0, "p", "d", "g", 1, 0, "newer")}, 5);
    EXPECT_EQ(wentPastCounts(c), QList<int>({12})) << "the same entry, counting on";
    EXPECT_EQ(c->topLevelItemCount(), 3);
    const logLbi* counter = nullptr;
    for (int row = 0; row < c->topLevelItemCount(); ++row)
        if (entry(c, row)->device() == "Database")
            counter = entry(c, row);
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->level(), LevelMinorWarning);
    EXPECT_FALSE(chronicleProbe::statusItems(*c).contains(const_cast<logLbi*>(counter)))
        << "no progress entry of a load";

    send(c, "MaxShow=40"); // reloads: the list starts empty
    chronicleProbe::reloadTimer(*c)->stop();
    handOver(c, {}, 3);
    EXPECT_EQ(wentPastCounts(c), QList<int>({3})) << "counted anew";

    send(c, "scrollMode=Never");
    handOver(c, {logReport("2024-03-07 10:00:02", 0, "p", "d", "g", 1, 0, "never")}, 4);
    EXPECT_EQ(wentPastCounts(c), QList<int>({3}));
}

// Rows are of one height only where the minimum height holds the tallest,
// a selected entry's bold line and bars included.
TEST_F(chronicleTest, RowsAreOfOneHeightWhereTheMinimumHoldsTheTallest)
{
    chronicle* c = make();
    QFont bold = c->font();
    bold.setWeight(QFont::Bold);
    const int tallest = QFontMetrics(bold).height() + 2;
    const struct
    {
        int minimum;
        bool uniform;
    } cases[] = {{0, false}, {tallest - 1, false}, {tallest, true}, {tallest + 20, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.minimum);
        send(c, QString("LineHeight.Minimum=%1").arg(row.minimum));
        chronicleProbe::reloadTimer(*c)->stop();
        EXPECT_EQ(c->uniformRowHeights(), row.uniform);
        chronicleProbe::report(*c, logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "a"));
        chronicleProbe::report(*c, logReport("2024-03-07 10:00:01", 0, "p", "d", "g", 1, 0, "b"));
        c->resize(600, 300);
        c->show();
        QCoreApplication::processEvents();
        const int first = c->visualItemRect(entry(c, 0)).height();
        const int selected = c->visualItemRect(c->currentItem()).height();
        EXPECT_EQ(first == selected, row.uniform) << first << " " << selected;
        if (row.uniform)
            EXPECT_EQ(first, row.minimum);
        c->hide();
    }
}

class chronicleStormTest : public chronicleTest
{
protected:
    void SetUp() override { velk_shim_simulation::reset(); }
    void TearDown() override
    {
        chronicleTest::TearDown();
        velk_shim_simulation::reset();
    }
};

// A storm far beyond the queue's room, with the GUI thread busy while it
// comes: the comms thread goes on all the same; the list then shows the
// newest reports in order and counts the rest, the GUI thread keeps its
// timers going, and a reload shows what the list had no room for.
TEST_F(chronicleStormTest, AStormBeyondTheQueueShowsItsNewestAndAReloadTheRest)
{
    const int maxShow = 50;
    const int storm = 3000;
    const QDateTime start(QDate(2024, 3, 7), QTime(8, 0));
    const auto made = [&start](int i, const QString& device, const QString& text) {
        logEntry e;
        e.when = start.addSecs(i);
        e.msec = i % 1000;
        e.process = QString("proc_%1").arg(i % 4);
        e.device = device;
        e.group = "MCR";
        e.level = 1 + i % 5;
        e.state = i % 7;
        e.text = text;
        return e;
    };
    QList<logEntry> history, rows;
    for (int i = 0; i < 5; ++i)
        history.append(made(i, "DEV_A", QString("before %1").arg(i)));
    QStringList stormTexts, newestTexts; // of DEV_A, in report order; of the last maxShow reports
    for (int i = 0; i < storm; ++i) {
        // Every third report is of another device, which the filter rejects.
        const QString device = i % 3 == 2 ? "DEV_B" : "DEV_A";
        rows.append(made(60 + i, device, QString("storm %1").arg(i, 4, 10, QChar('0'))));
        if (device == "DEV_A") {
            stormTexts.append(rows.last().text);
            if (i >= storm - maxShow)
                newestTexts.append(rows.last().text);
        }
    }

    QTemporaryDir folder;
    const QString file = folder.filePath("log.sqlite");
    logDatabase driver("stormDriver"); // the log driver's writer
    ASSERT_TRUE(driver.open(file, true) && driver.write(history)) << driver.lastError().toStdString();
    chronicle* c = make();
    for (const QString& command : {QString("dbEnable=true"), QString("dbDriver=QSQLITE"), "Database=" + file,
                                   QString("MaxShow=%1").arg(maxShow), QString("Filter.Devices.set=DEV_A"),
                                   QString("VelkDriver=20")})
        send(c, command);
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c); }, 30000));
    ASSERT_EQ(texts(c).size(), history.size());

    // The log driver writes the storm, then reports it as fast as it can,
    // while the GUI thread is held up: nothing of the storm may wait for it.
    ASSERT_TRUE(driver.write(rows)) << driver.lastError().toStdString();
    auto comms = std::async(std::launch::async, [&rows] {
        for (const logEntry& row : rows)
            velk_shim_simulation::injectInfo(20, 1, row.revertiveText().c_str());
        velk_shim_simulation::flush();
    });
    ASSERT_EQ(comms.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the comms thread waited for the GUI thread";

    QElapsedTimer clock;
    qint64 lastLook = 0, longestGap = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastLook);
        lastLook = clock.elapsed();
    });
    clock.start();
    look.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts(c).contains(stormTexts.last()); }, 30000));
    look.stop();
    EXPECT_LT(longestGap, 250) << "the GUI thread's timer waited that long in ms";

    // What shows of the storm: reports of DEV_A in report order, ending with
    // every one among the newest that the queue kept.
    QStringList shown;
    for (const QString& text : texts(c))
        if (text.startsWith("storm "))
            shown.append(text);
    EXPECT_LE(shown.size(), maxShow);
    QStringList ordered = shown;
    std::sort(ordered.begin(), ordered.end());
    EXPECT_EQ(shown, ordered);
    EXPECT_EQ(int(std::set<QString>(shown.begin(), shown.end()).size()), shown.size());
    EXPECT_EQ(shown.mid(shown.size() - newestTexts.size()), newestTexts);
    EXPECT_LE(c->topLevelItemCount(), maxShow + 1);
    const QList<int> counts = wentPastCounts(c);
    ASSERT_EQ(counts.size(), 1);
    // Most of the storm went past the held-up list; what the queue held did not.
    EXPECT_GE(counts.front(), storm / 2);
    EXPECT_LE(counts.front(), storm - maxShow);

    // A reload shows the newest of the log, those that went past included.
    send(c, "Filter.Devices.set=DEV_A");
    ASSERT_TRUE(QTest::qWaitFor([c] { return loaded(c) && wentPastCounts(c).isEmpty(); }, 30000));
    EXPECT_EQ(texts(c), stormTexts.mid(stormTexts.size() - maxShow));
}

} // namespace
