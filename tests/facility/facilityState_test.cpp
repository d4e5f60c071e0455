// The facility service's device state without a broker: what each command
// publishes, what is refused, what a reconnection publishes again, and the
// drivers' place in it.
#include "velk_debugCapture.h"
#include "velk_facility_state.h"
#include "velk_navigation_driver.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace velk_shim_wire;

// Numbers count up from here: the facility's description carries 1000000 itself, the names follow,
// and the first change gets 1000041.
const uint64_t start = 1000000;

// Every message the state hands to the broker, as "topic payload".
struct publications
{
    QStringList messages;
    // The returned function holds this object's address, so the object must outlive the state that
    // publishes through it; the tests declare it first for that. It takes no lock, and the tests
    // with several threads pass a locking function of their own.
    velk_facility_state::publisher publisher()
    {
        return [this](const std::string& topic, const std::string& payload) {
            messages.append(QString::fromStdString(topic + ' ' + payload));
        };
    }
    // Empties the list as it hands it over, so a check sees only what was published since the
    // previous call.
    QStringList take()
    {
        QStringList taken = messages;
        messages.clear();
        return taken;
    }
};

// The arguments run device, index, while the item is filled as kind, device, database, index. For
// a router command the index is the destination and the value the source. Client and number never
// vary, yet a repeated take is still published.
Command command(Kind kind, int device, int index, int value, const std::string& text = {}, int database = 0,
                bool notify = false)
{
    Command c;
    c.item = {kind, device, database, index};
    c.client = "ws1-test";
    c.number = 1;
    c.value = value;
    c.text = text;
    c.notify = notify;
    return c;
}

// The demo facility's 40 names come first: start+1 to start+40.
const uint64_t firstChange = start + 41;

TEST(FacilityState, CommandsAreAppliedNumberedAndPublished)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    EXPECT_EQ(state.devices(), std::vector<int>({10, 20, 30, 998}));
    EXPECT_EQ(out.take(), QStringList());  // nothing before the broker is there

    struct Case
    {
        const char* name;
        Command given;
        QString published;
    };
    // Each expected text leaves %1 for the sequence number, which the value or text follows. A
    // name has the notify flag in between, and its topic ends in database and entry: name/0/8 is
    // entry 8 of database 0.
    const std::vector<Case> cases = {
        {"crosspoint", command(Router, 10, 3, 5), "velk/state/10/router/3 %1 5"},
        {"the same take again", command(Router, 10, 3, 5), "velk/state/10/router/3 %1 5"},
        {"information text", command(Info, 20, 4096, 0, "ON AIR, 1"), "velk/state/20/info/4096 %1 ON AIR, 1"},
        {"empty text", command(Info, 20, 1, 0, ""), "velk/state/20/info/1 %1 "},
        {"GPI", command(Gpi, 20, 2, 1), "velk/state/20/gpi/2 %1 1"},
        {"rename, reported", command(Name, 10, 8, 0, "GFX 1", 0, true), "velk/state/10/name/0/8 %1 1 GFX 1"},
        {"rename, quietly", command(Name, 10, 1, 0, "MON A", 1, false), "velk/state/10/name/1/1 %1 0 MON A"},
    };
    // Each row must publish exactly one message, because the expected number grows by one per row,
    // from 1000041 to 1000047 for the seventh. The repeated take and the empty text use up a
    // number too.
    uint64_t sequence = firstChange;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(state.apply(c.given), QString());
        EXPECT_EQ(out.take(), QStringList({c.published.arg(sequence++)}));
    }
}

TEST(FacilityState, RefusedCommandsChangeNothing)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    struct Case
    {
        const char* name;
        Command given;
        QString problem;
    };
    // Several rows sit just past a limit: destination 17 of 16, slot 4097 of 4096, entry 5 of 4,
    // 4097 bytes where 4096 fit. Sources and GPIs count from 1, so 0 is refused.
    const std::vector<Case> cases = {
        {"unknown device", command(Router, 99, 1, 1), "routerCrosspoint: unknown device 99"},
        {"missing destination", command(Router, 10, 17, 1), "routerCrosspoint: device 10 has no destination 17"},
        {"missing source", command(Router, 10, 1, 0), "routerCrosspoint: device 10 has no source 0"},
        {"slot above the last", command(Info, 20, 4097, 0, "x"), "infoWrite: device 20 has no information slot 4097"},
        {"GPI 0", command(Gpi, 20, 0, 1), "gpiSwitch: device 20 has no GPI 0"},
        {"entry outside the database", command(Name, 20, 5, 0, "X", 1), "databaseModify: device 20 has no entry 5 in database 1"},
        {"database 2", command(Name, 10, 1, 0, "X", 2), "databaseModify: device 10 has no database 2"},
        {"text longer than a slot holds", command(Info, 20, 1, 0, std::string(4097, 'x')),
         "infoWrite: device 20 holds texts of at most 4096 bytes; refused one of 4097 bytes"},
        {"name longer than an entry holds", command(Name, 10, 1, 0, std::string(250000000 / 1000, 'n'), 0),
         "databaseModify: device 10 holds texts of at most 4096 bytes; refused one of 250000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(state.apply(c.given), c.problem);
        EXPECT_EQ(out.take(), QStringList());
    }
    // Nothing changed: a reconnection publishes only the names.
    EXPECT_EQ(state.publishAll(), 40u);
}

TEST(FacilityState, PublishAllGivesTheDescriptionThenEveryValueInOrder)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    // These three take the numbers 1000041 to 1000043. Slot 9 is written twice, so 1000041 must
    // not turn up again below.
    state.apply(command(Info, 20, 9, 0, "first"));
    state.apply(command(Router, 10, 1, 7));
    state.apply(command(Info, 20, 9, 0, "second"));
    out.take();

    // The result counts the values but not the description: 40 names, one route and one text make
    // 42, sent in 43 messages.
    EXPECT_EQ(state.publishAll(), 42u);
    const QStringList all = out.take();
    ASSERT_EQ(all.size(), 43);
    // The description bears the start number and has one line per device. Devices 30 and 998 have
    // zeros and add no names; device 10 gives 32 names and device 20 gives 8, over two databases
    // each.
    EXPECT_EQ(all[0], QStringLiteral("velk/state/facility %1\n10 16 16 4096\n20 4 4 4096\n30 0 0 4096\n998 0 0 4096\n").arg(start));
    EXPECT_EQ(all[1], QStringLiteral("velk/state/10/name/0/1 %1 0 CAM 1").arg(start + 1));
    EXPECT_EQ(all[40], QStringLiteral("velk/state/20/name/1/4 %1 0 TALLY CAM 2").arg(start + 40));
    // Only the last value of an index, numbered as it was when it changed.
    EXPECT_EQ(all[41], QStringLiteral("velk/state/10/router/1 %1 7").arg(firstChange + 1));
    EXPECT_EQ(all[42], QStringLiteral("velk/state/20/info/9 %1 second").arg(firstChange + 2));
}

// Serves device 999, which has no device file, and takes over its information
// writes as the navigation device's driver would;
// watches device 20.
class testDriver : public velk_facility_driver
{
public:
    std::vector<int> devices() const override { return {999, 20}; }
    // The reporter is null until this call and command() uses it unchecked, so a command for
    // device 999 may come only after startDrivers.
    void start(velk_facility_reporter* reporter) override { m_reporter = reporter; }
    // True means the driver has dealt with the command and the state must not apply it; false lets
    // it be applied as usual. The report is made from inside this call, so the state has to accept
    // a report while it still waits for the driver's answer.
    bool command(const Command& c) override
    {
        commands.append(QStringLiteral("%1 %2 %3").arg(c.item.device).arg(c.item.index).arg(QString::fromStdString(c.text)));
        if (c.item.device != 999 || c.item.kind != Info)
            return false;
        // Answers on the next slot, as a navigation device acknowledges.
        m_reporter->reportInfo(999, c.item.index + 1, "ACK " + c.text);
        return true;
    }
    void changed(const velk_shim_change& change) override
    {
        changes.append(QStringLiteral("%1 %2 %3").arg(change.device).arg(change.index).arg(QString::fromStdString(change.text)));
    }
    void stop() override { stopped = true; }

    QStringList commands;
    QStringList changes;
    bool stopped = false;

private:
    velk_facility_reporter* m_reporter = nullptr;
};

TEST(FacilityState, DriversSeeTheirDevicesCommandsAndReportChanges)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    testDriver driver;
    // The state is given a pointer, and the driver, declared later, is destroyed before it. That
    // is why the drivers are stopped before the test ends.
    state.addDriver(&driver);
    state.startDrivers();
    EXPECT_EQ(state.devices(), std::vector<int>({10, 20, 30, 998, 999}));

    // Taken over: the service applies nothing, the driver's report is published.
    EXPECT_EQ(state.apply(command(Info, 999, 1, 0, "PA studio")), QString());
    // The request for slot 1 is not published, and the answer on slot 2 has the number 1000041: a
    // command taken over uses up none.
    EXPECT_EQ(out.take(), QStringList({QStringLiteral("velk/state/999/info/2 %1 ACK PA studio").arg(firstChange)}));

    // Seen, then applied as usual, then shown as a change.
    EXPECT_EQ(state.apply(command(Info, 20, 3, 0, "door open")), QString());
    EXPECT_EQ(out.take(), QStringList({QStringLiteral("velk/state/20/info/3 %1 door open").arg(firstChange + 1)}));
    // Other devices do not reach it.
    state.apply(command(Router, 10, 1, 2));
    EXPECT_EQ(driver.commands, QStringList({"999 1 PA studio", "20 3 door open"}));
    // The driver's own report on device 999 is missing here, since a driver is not told of what it
    // reported itself.
    EXPECT_EQ(driver.changes, QStringList({"20 3 door open"}));

    // A device without a file has no router and no names.
    EXPECT_EQ(state.apply(command(Router, 999, 1, 1)).toStdString(), "routerCrosspoint: device 999 has no destination 1");
    velk_debugCapture capture;
    state.reportGpi(999, 4097, true);
    EXPECT_EQ(capture.lines(), QStringList({"velk-facility: reportGpi: device 999 has no GPI 4097"}));

    state.stopDrivers();
    EXPECT_TRUE(driver.stopped);
}

// Writes destination 4 taking source 7 on device 10 as "router 10 4 7". The kind indexes the
// array, so the words must keep the order of the enumeration, and a further kind needs a word
// here. The text is filled in last, so a place marker such as %1 inside it stays as it is.
QString changeText(const velk_shim_change& change)
{
    const char* kinds[] = {"router", "info", "gpi", "database"};
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(QLatin1String(kinds[change.kind]))
        .arg(change.device)
        .arg(change.index)
        .arg(change.value)
        .arg(change.text.empty() ? QString() : QString::fromStdString(" " + change.text));
}

// Serves device 30 and watches router 10, as the log driver does; reports
// what it is told to.
class watchingDriver : public velk_facility_driver
{
public:
    // The two lists give one class several roles: {30} and {10} log a router they do not serve,
    // {10} and {} serve it, and {999} and {} only lend their reporter to a thread.
    explicit watchingDriver(std::vector<int> served, std::vector<int> watching)
        : m_served(std::move(served))
        , m_watching(std::move(watching))
    {
    }
    std::vector<int> devices() const override { return m_served; }
    std::vector<int> watched() const override { return m_watching; }
    void start(velk_facility_reporter* r) override { reporter = r; }
    void changed(const velk_shim_change& change) override { changes.append(changeText(change)); }

    velk_facility_reporter* reporter = nullptr;
    QStringList changes;

private:
    std::vector<int> m_served;
    std::vector<int> m_watching;
};

TEST(FacilityState, ADriverWatchesOtherDevicesFromWhereTheirRoutesStand)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    // Source 7 differs from the 1 that an untouched destination shows, so the routes told at the
    // start must come from the present state.
    state.apply(command(Router, 10, 4, 7));  // before the drivers start
    watchingDriver logger({30}, {10});
    watchingDriver router({10}, {});  // a driver of the router itself
    state.addDriver(&logger);
    state.addDriver(&router);
    state.startDrivers();

    // First the route of each of the router's 16 destinations.
    ASSERT_EQ(logger.changes.size(), 16);
    EXPECT_EQ(logger.changes[0], "router 10 1 1");
    EXPECT_EQ(logger.changes[3], "router 10 4 7");
    EXPECT_EQ(logger.changes[15], "router 10 16 1");
    EXPECT_TRUE(router.changes.isEmpty()) << "a driver watching nothing hears no routes";
    logger.changes.clear();

    // A change goes to the drivers that serve or watch its device, except the one that reported
    // it. So the router driver's report reaches the logger alone, while state.reportRouter, which
    // comes from no driver, reaches both.
    const struct
    {
        const char* name;
        std::function<void()> act;
        QStringList logger;  // what the watching driver hears
        QStringList router;  // what the router's driver hears
    } cases[] = {
        {"a take", [&] { state.apply(command(Router, 10, 2, 5)); }, {"router 10 2 5"}, {"router 10 2 5"}},
        {"a refused take", [&] { state.apply(command(Router, 10, 2, 99)); }, {}, {}},
        {"a text on the router", [&] { state.apply(command(Info, 10, 9, 0, "locked")); }, {"info 10 9 0 locked"},
         {"info 10 9 0 locked"}},
        {"another device", [&] { state.apply(command(Router, 20, 1, 1)); }, {}, {}},
        {"the router driver's report", [&] { router.reporter->reportRouter(10, 3, 4); }, {"router 10 3 4"}, {}},
        {"the watcher's own report", [&] { logger.reporter->reportInfo(30, 1, "entry"); }, {}, {}},
        {"its own device", [&] { state.apply(command(Info, 30, 2, 0, "written")); }, {"info 30 2 0 written"}, {}},
        {"a report of no driver", [&] { state.reportRouter(10, 1, 2); }, {"router 10 1 2"}, {"router 10 1 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared as soon as the call returns, so the drivers must have been told
        // by then.
        c.act();
        EXPECT_EQ(logger.changes, c.logger);
        EXPECT_EQ(router.changes, c.router);
        logger.changes.clear();
        router.changes.clear();
    }
    state.stopDrivers();
}

// Counts the calls that overlap, and keeps the texts of device 20 it is told
// of, per slot, in the order told.
class overlapDriver : public velk_facility_driver
{
public:
    std::vector<int> devices() const override { return {999}; }
    std::vector<int> watched() const override { return {20}; }
    void start(velk_facility_reporter* r) override { reporter = r; }
    // The exchange sets the flag and gives its former value, so true means another call has not
    // left yet. The yield gives other threads a chance to run into this one. The map has no lock
    // and relies on calls not overlapping. The check on the kind keeps out the routes of device 20
    // that a watcher is told at the start.
    void changed(const velk_shim_change& change) override
    {
        if (m_inside.exchange(true))
            ++overlaps;
        if (change.kind == velk_shim_change::Info)
            told[change.index].push_back(change.text);
        std::this_thread::yield();
        m_inside = false;
    }

    velk_facility_reporter* reporter = nullptr;
    std::atomic<int> overlaps{0};
    std::map<int, std::vector<std::string>> told;

private:
    std::atomic<bool> m_inside{false};
};

TEST(FacilityState, DriversAreCalledOneAtATimeInTheOrderOfTheChanges)
{
    std::mutex lock;
    std::map<std::string, std::string> published;  // last payload per topic
    velk_facility_state state(start, [&](const std::string& topic, const std::string& payload) {
        std::lock_guard<std::mutex> guard(lock);
        published[topic] = payload;
    });
    overlapDriver watcher;
    // This driver neither serves nor watches device 20, yet its reports there must reach the
    // watcher.
    watchingDriver reporter({999}, {});
    state.addDriver(&watcher);
    state.addDriver(&reporter);
    state.startDrivers();

    // Commands on one thread, a driver's reports and reports of no driver on
    // others, each on slots of their own, numbers counting up.
    std::vector<std::thread> threads;
    // Only the order within a slot is fixed. How the three threads interleave is left open, which
    // is why the texts are kept per slot.
    threads.emplace_back([&] {
        for (int n = 0; n < 300; ++n)
            state.apply(command(Info, 20, 1, 0, std::to_string(n)));
    });
    threads.emplace_back([&] {
        for (int n = 0; n < 300; ++n)
            reporter.reporter->reportInfo(20, 2, std::to_string(n));
    });
    threads.emplace_back([&] {
        for (int n = 0; n < 300; ++n)
            state.reportInfo(20, 3, std::to_string(n));
    });
    for (std::thread& t : threads)
        t.join();
    state.stopDrivers();

    EXPECT_EQ(watcher.overlaps, 0);
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        // Indexing creates an empty list for a slot never told, and the size check then stops the
        // test before an element is read. The size also shows a change that was lost or told
        // twice.
        const std::vector<std::string>& values = watcher.told[slot];
        ASSERT_EQ(values.size(), 300u);
        for (int n = 0; n < 300; ++n)
            ASSERT_EQ(values[size_t(n)], std::to_string(n));
    }
}

// The navigation device for workstations without a panel host: a host
// claims its index by the GPI there.
TEST(FacilityState, TheNavigationDriverAnswersForTheIndicesNobodyClaims)
{
    publications out;
    velk_facility_state state(start, out.publisher());
    velk_navigation_driver navigation;
    state.addDriver(&navigation);
    state.startDrivers();
    // Each workstation's own login: wsN acts for workstation N.
    const auto ownRequest = [](Kind kind, int index, int value, const std::string& text = {}) {
        // The index doubles as the workstation's number, so index 5 writes to device 998 as user
        // ws5.
        Command c = command(kind, 998, index, value, text);
        c.user = "ws" + std::to_string(index);
        return c;
    };
    // The claim on index 4 stays in force for the whole table; only the 0 after the loop gives it
    // up.
    state.apply(ownRequest(Gpi, 4, 1));

    const struct
    {
        const char* name;
        int index;
        const char* request;
        const char* line;  // empty: none
    } cases[] = {
        {"claimed", 4, "PA RTR_MAIN", ""},
        {"nobody's", 5, "PA RTR_MAIN", "velk-facility: no panel host serves workstation 5; \"PA RTR_MAIN\" opens "
                                       "\"instance_adjust\" nowhere"},
        {"execute", 5, "PX RTR_STUDIO_B", "velk-facility: no panel host serves workstation 5; \"PX RTR_STUDIO_B\" opens "
                                          "\"instance_execute\" nowhere"},
        {"no such instance", 6, "PA NOWHERE",
         "velk-facility: no panel host serves workstation 6; navigation: no instance \"NOWHERE\""},
        {"no handler", 6, "PX UMD_MCR", "velk-facility: no panel host serves workstation 6; navigation: instance "
                                        "\"UMD_MCR\" (type \"infodriver\") has no execute panel"},
        {"no request", 6, "ON AIR", "velk-facility: no panel host serves workstation 6; navigation: \"ON AIR\" is no request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the message of the row before, or of the claim ahead of the first row, so that the
        // size check counts this request alone.
        out.take();
        velk_debugCapture capture;
        EXPECT_EQ(state.apply(ownRequest(Info, c.index, 0, c.request)), QString());
        EXPECT_EQ(capture.lines(), *c.line ? QStringList{c.line} : QStringList());
        // Applied all the same: the slot holds the request.
        ASSERT_EQ(out.messages.size(), 1);
        EXPECT_TRUE(out.messages[0].endsWith(QString(" ") + c.request)) << out.messages[0].toStdString();
    }

    // A claim given up: the service answers for the index again.
    state.apply(ownRequest(Gpi, 4, 0));
    velk_debugCapture capture;
    // The same request stayed silent in the first row, so the driver must go by the GPI as it
    // stands now.
    state.apply(ownRequest(Info, 4, 0, "PA RTR_MAIN"));
    EXPECT_EQ(capture.count("velk-facility: no panel host serves workstation 4; \"PA RTR_MAIN\" opens \"instance_adjust\" nowhere"), 1);
    state.stopDrivers();
}

TEST(FacilityState, ReportsFromOtherThreadsAreNumberedInTheOrderPublished)
{
    publications out;
    std::mutex lock;
    // The list keeps the order of publishing, so the state must number and publish in one step. If
    // 1000050 went out ahead of 1000049, the last loop would fail.
    velk_facility_state state(start, [&](const std::string& topic, const std::string& payload) {
        std::lock_guard<std::mutex> guard(lock);
        out.messages.append(QString::fromStdString(topic + ' ' + payload));
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t) {
        // The thread gets its own copy of t, because the loop may have moved on before the thread
        // reads it.
        reporters.emplace_back([&state, t] {
            for (int n = 0; n < 500; ++n)
                state.reportInfo(20, 1 + t, std::to_string(n));
        });
    }
    for (std::thread& r : reporters)
        r.join();
    ASSERT_EQ(out.messages.size(), 2000);
    uint64_t previous = 0;
    for (const QString& message : out.messages) {
        // In "velk/state/20/info/1 1000041 0" field 1 is the number. An unreadable one would
        // become 0 and fail the comparison, which also rules out a number used twice.
        const uint64_t sequence = message.section(' ', 1, 1).toULongLong();
        ASSERT_GT(sequence, previous) << message.toStdString();
        previous = sequence;
    }
}

}  // namespace
