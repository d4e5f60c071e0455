// The networked facility end to end: a private broker, the facility service
// and clients logged in as workstations.
#include "facilityFixture.h"
#include "logDatabase.h"
#include "shimRecorder.h"
#include "velk_shim_delivery.h"
#include "velk_debugCapture.h"
#include "velk_shim_mqtt.h"
#include "velk_shim_simulation.h"
#include "velk_shim_wire.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// Runs the facility service, a broker and one or more logged-in clients together, and checks what
// a workstation program would notice: callback calls, name lookups and debug lines. A command
// leaves one client, the service applies it and publishes the new state, and the callbacks
// registered at the clients turn the change into a short text that is compared with the expected
// list. Timing is handled by order: the commanding client is flushed first, then the one that
// listens, and only then is its recorder read. Recorders are declared after their clients and so
// are destroyed first, which is why they are unregistered before a test ends.
struct CommandCase
{
    const char* name;
    std::function<void(velk_dll_client_shim*)> act;
    QStringList expected;
};

TEST_F(NetworkedFacility, ACommandFromOneWorkstationReachesTheOthersCallback)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 10, 1, 16, 0));
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 8, 1));
    const std::vector<CommandCase> cases = {
        {"crosspoint", [](velk_dll_client_shim* s) { s->routerCrosspoint(10, 5, 3, "take", false); }, {"router 10 3 5"}},
        {"the same take again", [](velk_dll_client_shim* s) { s->routerCrosspoint(10, 5, 3, "", false); }, {"router 10 3 5"}},
        {"information write", [](velk_dll_client_shim* s) { s->infoWrite(20, 2, "ON AIR", false); }, {"info 20 2 ON AIR"}},
        {"empty information text", [](velk_dll_client_shim* s) { s->infoWrite(20, 2, "", false); }, {"info 20 2 "}},
        {"GPI switch", [](velk_dll_client_shim* s) { s->gpiSwitch(20, 7, true, false); }, {"gpi 20 7 1"}},
        {"rename, reported", [](velk_dll_client_shim* s) { s->databaseModify(10, 8, 0, "GFX 1", false, true); },
         {"database 10 8 0"}},
        {"rename, quietly", [](velk_dll_client_shim* s) { s->databaseModify(10, 1, 1, "MON A", false, false); }, {}},
        {"outside the registration", [](velk_dll_client_shim* s) { s->infoWrite(20, 9, "x", false); }, {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(sender.get());
        ASSERT_TRUE(sender->flush());
        ASSERT_TRUE(watcher->flush());
        EXPECT_EQ(recorder.events(), c.expected);
        recorder.clear();
    }
    // On the watcher's own comms thread.
    ASSERT_EQ(recorder.threads().size(), 1u);
    EXPECT_NE(*recorder.threads().begin(), std::this_thread::get_id());

    std::string name;
    EXPECT_TRUE(watcher->databaseName(10, 8, 0, name));
    EXPECT_EQ(name, "GFX 1");
    EXPECT_EQ(watcher->databaseIndex(10, 1, "MON A"), 1);

    // A workstation that comes later reads it all from the retained state.
    auto later = client("ws3");
    shimRecorder polled;
    ASSERT_TRUE(later->reg(&polled, 10, 1, 4, 0));
    ASSERT_TRUE(later->reg(&polled, 20, 1, 8, 0));
    later->routerPoll(10, 2, 4, false);
    later->infoPoll(20, 1, 2, false);
    later->gpiPoll(20, 6, 7, false);
    ASSERT_TRUE(later->flush());
    EXPECT_EQ(polled.events(), QStringList({"router 10 2 1", "router 10 3 5", "router 10 4 1", "info 20 1 ", "info 20 2 ",
                                            "gpi 20 6 0", "gpi 20 7 1"}));
    EXPECT_TRUE(later->databaseName(10, 8, 0, name));
    EXPECT_EQ(name, "GFX 1");
    later->unreg(&polled, 0, 0);
    watcher->unreg(&recorder, 0, 0);
}

// What a caller sees of one backend: the callbacks' calls and the debug lines.
struct seen
{
    std::string events;
    std::string lines;
};

// `settle` returns once the facility has applied what was commanded so far:
// over the broker a poll answers from the state the client has received.
using settled = std::function<void()>;

// Applies one scenario to either backend through the shared interface and returns what can be
// observed as two strings. Comparing the results of two runs then needs no expected values, only
// that both started from the same state.
seen run(velk_dll_client_shim* shim, const settled& settle,
         const std::function<void(velk_dll_client_shim*, const settled&)>& act)
{
    shimRecorder recorder;
    seen result;
    {
        // The capture is in place before the registrations, so their debug lines count as well,
        // and it ends with the block, so whatever the unregistering prints is left out of the
        // comparison.
        velk_debugCapture capture;
        shim->reg(&recorder, 10, 1, 16, 0);
        shim->reg(&recorder, 20, 1, 4096, 0);
        act(shim, settle);
        // Settles once more after the scenario, since some scenarios do not settle themselves and
        // their last commands would otherwise be missing from the events.
        settle();
        result.lines = capture.lines().join('\n').toStdString();
    }
    result.events = recorder.events().join('\n').toStdString();
    shim->unreg(&recorder, 0, 0);
    return result;
}

struct AlikeCase
{
    const char* name;
    std::function<void(velk_dll_client_shim*, const settled&)> act;
};

TEST_F(NetworkedFacility, BothBackendsAnswerAlike)
{
    const std::vector<AlikeCase> cases = {
        {"takes and polls",
         [](velk_dll_client_shim* s, const settled& settle) {
             s->routerCrosspoint(10, 4, 2, "", false);
             s->gpiSwitch(20, 4096, true, false);
             s->infoWrite(20, 1, "text", false);
             settle();
             s->routerPoll(10, 1, 3, false);
             s->gpiPoll(20, 4095, 5000, false);
             s->infoPoll(20, 1, 1, false);
         }},
        {"refused commands",
         [](velk_dll_client_shim* s, const settled&) {
             s->routerCrosspoint(99, 1, 1, "", false);
             s->routerCrosspoint(10, 17, 1, "", false);
             s->routerCrosspoint(10, 1, 0, "", false);
             s->infoWrite(20, 4097, "x", false);
             s->gpiSwitch(20, 0, true, false);
             s->databaseModify(10, 17, 0, "X", false, true);
             s->databaseModify(10, 1, 2, "X", false, true);
         }},
        {"names",
         [](velk_dll_client_shim* s, const settled& settle) {
             s->databaseModify(10, 3, 0, "CAM C", false, true);
             s->databaseModify(10, 4, 1, "MON D", false, false);
             settle();
             std::string name;
             s->databaseName(10, 3, 0, name);
             s->infoWrite(20, 1, name.c_str(), false);
             s->infoWrite(20, 2, std::to_string(s->databaseIndex(10, 1, "MON D")).c_str(), false);
         }},
        {"refused lookups and polls",
         [](velk_dll_client_shim* s, const settled&) {
             std::string name;
             s->databaseName(20, 5, 1, name);
             s->databaseName(99, 1, 0, name);
             s->databaseIndex(10, 0, "NO SUCH %1");
             s->routerPoll(10, 17, 20, false);
             s->infoPoll(10, 3, 2, false);
             s->routerPoll(99, 1, 16, false);
             shimRecorder stray;
             s->reg(&stray, 99, 1, 10, 0);
             s->reg(&stray, 10, 5, 1, 0);
             s->reg(nullptr, 10, 1, 2, 0);
         }},
    };
    for (const AlikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        velk_shim_simulation::reset();
        const seen embedded = run(velk_shim_loader::csiShim(), [] { velk_shim_simulation::flush(); }, c.act);
        // A new service without kept state starts where the embedded simulation does.
        stopService();
        forgetServiceState();
        startService();
        auto networked = client("ws1");
        const seen overBroker = run(networked.get(), [&] { ASSERT_TRUE(networked->flush()); }, c.act);
        EXPECT_EQ(overBroker.events, embedded.events);
        EXPECT_EQ(overBroker.lines, embedded.lines);
    }
    velk_shim_simulation::reset();
}

TEST_F(NetworkedFacility, TenThousandChangesArriveInOrder)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 4, 0));
    const int changes = 10000;
    // The number n counts through all four slots, so the text shows the position in the whole
    // sequence and not only within a slot: n = 5 goes to slot 2 as "5" and has to come back as
    // events[5], "info 20 2 5".
    for (int n = 0; n < changes; ++n)
        sender->infoWrite(20, 1 + n % 4, std::to_string(n).c_str(), false);
    ASSERT_TRUE(sender->flush(60000));
    ASSERT_TRUE(watcher->flush(60000));
    const QStringList events = recorder.events();
    // An ASSERT, because the loop below indexes the list up to the last change; a shorter list
    // must end the test here.
    ASSERT_EQ(events.size(), changes);
    for (int n = 0; n < changes; ++n)
        ASSERT_EQ(events[n], QStringLiteral("info 20 %1 %2").arg(1 + n % 4).arg(n));
    watcher->unreg(&recorder, 0, 0);
}

// Writes a running number to information slots 1 to 4 of device 20 from its
// own thread while it lives: each slot's numbers go up.
class writes
{
public:
    // Starts writing at once, so the shim has to be usable when the object is made and has to
    // outlive it. The numbers begin at 0 and go round the slots: slot 1 gets 0, 4, 8 and so on.
    explicit writes(velk_dll_client_shim* shim)
        : m_thread([this, shim] {
            for (int n = 0; !m_stop; ++n) {
                shim->infoWrite(20, 1 + n % 4, std::to_string(n).c_str(), false);
                // Counts calls that have returned, which says nothing about whether the service
                // has applied them; during a broker outage the count keeps rising.
                ++m_sent;
                // The pause limits the load to fewer than 5000 writes a second, so that the
                // clients can keep up while the broker is away and back.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        })
    {
    }
    ~writes() { stop(); }
    // Once this returns, no further write is made, because the thread has been joined. It may be
    // called repeatedly: the joinable check keeps the destructor from joining a second time after
    // an explicit stop.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int sent() const { return m_sent; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    // Declared last on purpose: members are initialised in the order of declaration, and the
    // thread reads m_stop and m_sent as soon as it exists.
    std::thread m_thread;
};

// What a client holds: routes of router 10 and slots 1 to 4 of device 20, polled.
QStringList held(velk_shim_network* shim)
{
    shimRecorder recorder;
    shim->reg(&recorder, 10, 1, 16, 0);
    shim->reg(&recorder, 20, 1, 4, 0);
    // The order of the two polls fixes the layout of the result, 20 entries: destination d is at d
    // - 1 and slot s at 16 + s - 1, so slot 3 is at 18. Callers index by this.
    shim->routerPoll(10, 1, 16, false);
    shim->infoPoll(20, 1, 4, false);
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and this function has
    // to return a list.
    EXPECT_TRUE(shim->flush(30000));
    shim->unreg(&recorder, 0, 0);
    return recorder.events();
}

TEST_F(NetworkedFacility, BrokerRestartUnderLoadLosesNothing)
{
    velk_debugCapture capture;
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 4, 0));
    const int port = login("ws1").port;
    {
        writes load(sender.get());
        ASSERT_TRUE(eventually([&] { return recorder.events().size() >= 200; }));
        killBroker();
        ASSERT_TRUE(eventually([&] {
            return capture.count(QStringLiteral("velk_shim_loader: lost the broker at 127.0.0.1:%1; reconnecting").arg(port)) == 2;
        }));
        const int sentWhileDown = load.sent();
        startBroker();
        const int arrivedBefore = int(recorder.events().size());
        ASSERT_TRUE(eventually([&] { return load.sent() > sentWhileDown + 200 && recorder.events().size() > arrivedBefore + 200; }, 60000));
    }
    ASSERT_TRUE(sender->flush(30000));
    ASSERT_TRUE(watcher->flush(30000));
    // A poll reports to every registration: what arrived so far is all that changed.
    watcher->unreg(&recorder, 0, 0);
    const QStringList changes = recorder.events();

    // Each client holds the service's state: what a newcomer reads from the broker.
    auto newcomer = client("ws3");
    const QStringList state = held(newcomer.get());
    ASSERT_EQ(state.size(), 20);
    EXPECT_EQ(held(watcher.get()), state);
    EXPECT_EQ(held(sender.get()), state);

    // Each slot's numbers arrived in the order written, none twice, the last one the state's.
    std::map<int, int> last;
    for (const QString& event : changes) {
        const QStringList fields = event.split(' ');
        const int slot = fields[2].toInt();
        const int number = fields[3].toInt();
        if (last.count(slot)) {
            ASSERT_GT(number, last[slot]) << event.toStdString();
        }
        last[slot] = number;
    }
    for (const auto& [slot, number] : last)
        EXPECT_EQ(QStringLiteral("info 20 %1 %2").arg(slot).arg(number), state[16 + slot - 1]);

    const QString back = QStringLiteral("velk_shim_loader: reconnected to the broker at 127.0.0.1:%1;").arg(port);
    int reconnected = 0;
    for (const QString& line : capture.lines())
        reconnected += line.startsWith(back) ? 1 : 0;
    EXPECT_EQ(reconnected, 2);
    EXPECT_TRUE(serviceOutput().contains("velk-facility: reconnected to the broker")) << serviceOutput().toStdString();
}

TEST_F(NetworkedFacility, ARestartedServiceKeepsTheState)
{
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 10, 1, 4, 0));
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 2, 0));
    watcher->routerCrosspoint(10, 5, 3, "", false);
    watcher->infoWrite(20, 1, "before", false);
    watcher->databaseModify(10, 5, 0, "VT A", false, false);
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList({"router 10 3 5", "info 20 1 before"}));
    recorder.clear();

    // Stopped and started again: every value stays, and nothing is reported
    // as a change.
    stopService();
    startService();
    EXPECT_TRUE(serviceOutput().contains("velk-facility: took over ")) << serviceOutput().toStdString();
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList());
    std::string name;
    EXPECT_TRUE(watcher->databaseName(10, 5, 0, name));
    EXPECT_EQ(name, "VT A");
    auto newcomer = client("ws3");
    EXPECT_EQ(held(newcomer.get()), held(watcher.get()));
    EXPECT_EQ(held(newcomer.get())[2], "router 10 3 5");
    recorder.clear();

    // Without its state file the new run starts from the device files: what
    // the old one changed goes back.
    stopService();
    forgetServiceState();
    startService();
    EXPECT_TRUE(serviceOutput().contains("the facility starts from its device files")) << serviceOutput().toStdString();
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList({"router 10 3 1", "info 20 1 "}));
    EXPECT_TRUE(watcher->databaseName(10, 5, 0, name));
    EXPECT_EQ(name, "VT 1");

    recorder.clear();
    watcher->infoWrite(20, 2, "after", false);
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList({"info 20 2 after"}));
    watcher->unreg(&recorder, 0, 0);
}

TEST_F(NetworkedFacility, AWrongPasswordIsRefused)
{
    velk_shim_broker wrong = login("ws1");
    wrong.password += "x";
    // Created before the client, so that the line about the refused login cannot be missed.
    velk_debugCapture capture;
    velk_shim_network refused(wrong);
    EXPECT_FALSE(refused.waitSynchronised(20000));
    EXPECT_TRUE(capture.lines().contains(
        QStringLiteral("velk_shim_loader: the broker at 127.0.0.1:%1 refused the login of ws1: Connection Refused: not authorised.")
            .arg(wrong.port)))
        << capture.lines().join('\n').toStdString();

    // Copies the login with the altered password and changes the user as well. For this one only
    // the missing synchronisation is checked, not the debug line.
    velk_shim_broker unknown = wrong;
    unknown.user = "intruder";
    velk_shim_network stranger(unknown);
    EXPECT_FALSE(stranger.waitSynchronised(20000));
}

TEST_F(NetworkedFacility, AWorkstationCannotPublishState)
{
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 10, 1, 16, 0));
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 4, 0));

    // A panel's own session, trying to fake a router's and a driver's state
    // and to speak for another workstation.
    // It publishes once connected: before, a publish is only queued in
    // the session, and a slow build may see the session end meanwhile.
    std::atomic<bool> connected{false};
    velk_shim_mqtt::Handlers handlers;
    handlers.connected = [&connected] { connected = true; };
    velk_shim_mqtt faker(login("ws1"), "velk-faker", true, handlers);
    QString problem;
    ASSERT_TRUE(faker.start(&problem)) << problem.toStdString();
    ASSERT_TRUE(eventually([&] { return connected.load(); }));
    const uint64_t later = std::numeric_limits<uint64_t>::max() / 2;
    velk_shim_wire::Value fake;
    fake.sequence = later;
    fake.number = 9;
    ASSERT_TRUE(faker.publish(velk_shim_wire::stateTopic({velk_shim_wire::Router, 10, 0, 1}),
                              velk_shim_wire::valuePayload(velk_shim_wire::Router, fake), true));
    fake.text = "FAKE";
    ASSERT_TRUE(faker.publish(velk_shim_wire::stateTopic({velk_shim_wire::Info, 20, 0, 1}),
                              velk_shim_wire::valuePayload(velk_shim_wire::Info, fake), true));
    velk_shim_wire::Facility none;
    none.start = later;
    ASSERT_TRUE(faker.publish(velk_shim_wire::facilityTopic, velk_shim_wire::facilityPayload(none), true));
    // A command in another workstation's name.
    ASSERT_TRUE(faker.publish(velk_shim_wire::commandTopic("ws2", {velk_shim_wire::Router, 10, 0, 3}), "velk-faker 1 4", false));
    // A command after them: once it has come round, so would the fakes have.
    ASSERT_TRUE(faker.publish(velk_shim_wire::commandTopic("ws1", {velk_shim_wire::Router, 10, 0, 2}), "velk-faker 1 3", false));
    ASSERT_TRUE(eventually([&] { return recorder.events().contains("router 10 2 3"); }));
    faker.stop();
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList({"router 10 2 3"}));

    auto newcomer = client("ws1");
    const QStringList state = held(newcomer.get());
    ASSERT_EQ(state.size(), 20);
    EXPECT_EQ(state[0], "router 10 1 1");
    EXPECT_EQ(state[16], "info 20 1 ");
    EXPECT_EQ(state[1], "router 10 2 3");
    EXPECT_EQ(state[2], "router 10 3 1");
    watcher->unreg(&recorder, 0, 0);
}

// The texts of the log entries a recorder heard from the log driver (device
// 30): the last field of each report.
QStringList logTexts(const shimRecorder& recorder)
{
    QStringList texts;
    for (const QString& event : recorder.events()) {
        // Takes everything from the eighth comma-separated field to the end, so a text that
        // contains commas itself stays whole.
        if (event.startsWith("info 30 "))
            texts.append(event.section(',', 7));
    }
    return texts;
}

// The texts of the rows of the log database's history, oldest first.
QStringList storedTexts(const QString& file)
{
    QStringList texts;
    {
        // The connection and the query live in an inner block because Qt requires both to be gone
        // before removeDatabase is called for their name.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "stored");
        database.setDatabaseName(file);
        EXPECT_TRUE(database.open());
        QSqlQuery rows(database);
        EXPECT_TRUE(rows.exec("SELECT text FROM historical_log ORDER BY id"));
        while (rows.next())
            texts.append(rows.value(0).toString());
    }
    QSqlDatabase::removeDatabase("stored");
    return texts;
}

// The demo's log driver runs in the service: a take from either workstation
// is a log entry for every workstation and a row of the log database.
TEST_F(NetworkedFacility, TheServicesLogDriverLogsTheTakesOfEitherWorkstation)
{
    // The service is stopped so that the database file can be made before the log driver starts;
    // the fixture has already started a service without it.
    stopService();
    const QString file = facility() + "/data/demo_log.sqlite";
    {
        logDatabase made("made");
        ASSERT_TRUE(QDir().mkpath(facility() + "/data"));
        ASSERT_TRUE(made.open(file, true)) << made.lastError().toStdString();
    }
    startService();
    // Takes made before the log driver runs might go unlogged, so the test waits for its line
    // before the clients command anything.
    EXPECT_TRUE(eventually([&] {
        return serviceOutput().contains(
            "velk-facility: log driver 30 runs, logging the takes of router 10 into data/demo_log.sqlite\n");
    })) << serviceOutput().toStdString();

    auto ws1 = client("ws1");
    auto ws2 = client("ws2");
    shimRecorder heardAt1;
    shimRecorder heardAt2;
    ASSERT_TRUE(ws1->reg(&heardAt1, 30, 1, 1000, 0));
    ASSERT_TRUE(ws2->reg(&heardAt2, 30, 1, 1000, 0));

    ws1->routerCrosspoint(10, 3, 1, "take", false);  // CAM 3 to MON 1
    // Waiting for the entry here fixes the order of the two takes in the log, since the second
    // comes from another client.
    ASSERT_TRUE(eventually([&] { return logTexts(heardAt2).contains("MON 1 now shows CAM 3"); }))
        << heardAt2.events().join('\n').toStdString();
    ws2->routerCrosspoint(10, 5, 8, "take", false);  // VT 1 to PROGRAM
    ws2->routerCrosspoint(10, 5, 8, "again", false); // no take: it shows VT 1 already
    ASSERT_TRUE(ws2->flush());
    ASSERT_TRUE(eventually([&] { return logTexts(heardAt1).contains("PROGRAM now shows VT 1"); }))
        << heardAt1.events().join('\n').toStdString();

    const QStringList takes = {"MON 1 now shows CAM 3", "PROGRAM now shows VT 1"};
    // The filter drops log entries that are not about takes. The repeated crosspoint must not show
    // up, so exactly two texts remain at both workstations.
    for (const shimRecorder* heard : {&heardAt1, &heardAt2})
        EXPECT_EQ(logTexts(*heard).filter(" now shows "), takes);
    // Written before it was reported.
    EXPECT_EQ(storedTexts(file).filter(" now shows "), takes);
    ws1->unreg(&heardAt1, 0, 0);
    ws2->unreg(&heardAt2, 0, 0);
}

// A workstation's panel host claims its index of the navigation device by
// its GPI there; for an index nobody claims the service says that the
// request opens nothing.
TEST_F(NetworkedFacility, TheServiceAnswersNavigationRequestsNoHostClaims)
{
    // Each request comes from a login of its workstation: the host asks for
    // a window of its own, and ws3, which no host serves, for one on its own.
    auto third = client("ws3");
    auto host = client("ws2");
    shimRecorder served;
    ASSERT_TRUE(host->reg(&served, 998, 2, 2, 0));
    host->gpiSwitch(998, 2, true, false);
    ASSERT_TRUE(host->flush());

    const QString unserved = "velk-facility: no panel host serves workstation %1; %2\n";
    host->infoWrite(998, 2, "PA RTR_MAIN", false);
    third->infoWrite(998, 3, "PA RTR_MAIN", false);
    third->infoWrite(998, 3, "PX NOWHERE", false);
    ASSERT_TRUE(third->flush());
    ASSERT_TRUE(host->flush());
    EXPECT_EQ(served.events(), QStringList({"gpi 998 2 1", "info 998 2 PA RTR_MAIN"}));
    ASSERT_TRUE(eventually([&] {
        return serviceOutput().contains(unserved.arg(3).arg("navigation: no instance \"NOWHERE\""));
    })) << serviceOutput().toStdString();
    EXPECT_TRUE(serviceOutput().contains(unserved.arg(3).arg("\"PA RTR_MAIN\" opens \"instance_adjust\" nowhere")));
    EXPECT_FALSE(serviceOutput().contains("workstation 2;")) << serviceOutput().toStdString();

    // The host gives up its claim: the service answers for the index again.
    host->gpiSwitch(998, 2, false, false);
    // A request at the index, from its own login, that no host serves now.
    host->infoWrite(998, 2, "PX RTR_MAIN", false);
    ASSERT_TRUE(host->flush());
    EXPECT_TRUE(eventually([&] {
        return serviceOutput().contains(unserved.arg(2).arg("\"PX RTR_MAIN\" opens \"instance_execute\" nowhere"));
    })) << serviceOutput().toStdString();
    host->unreg(&served, 0, 0);
}

// Unregisters itself from inside its first call.
class leavingCallback : public shimRecorder
{
public:
    explicit leavingCallback(velk_dll_client_shim* shim) : m_shim(shim) {}
    void cccRtrRevertive(int device, int index, int source) override
    {
        shimRecorder::cccRtrRevertive(device, index, source);
        // Called on the thread that is delivering this very call, so unreg has to return from
        // inside it and also drop the changes that are still to come.
        m_shim->unreg(this, 0, 0);
    }

private:
    velk_dll_client_shim* m_shim;
};

TEST_F(NetworkedFacility, UnregFromInsideACallbackEndsItsCalls)
{
    auto shim = client("ws1");
    leavingCallback leaving(shim.get());
    ASSERT_TRUE(shim->reg(&leaving, 10, 1, 16, 0));
    // Four takes of source 2, to destinations 1 to 4. Only the first, "router 10 1 2", may be
    // recorded, because the callback has left by the time the second is due.
    for (int destination = 1; destination <= 4; ++destination)
        shim->routerCrosspoint(10, 2, destination, "", false);
    ASSERT_TRUE(shim->flush());
    EXPECT_EQ(leaving.events(), QStringList({"router 10 1 2"}));
}

// Holds the delivery thread in its first call until released.
class holdingCallback : public shimRecorder
{
public:
    std::promise<void> release;
    void cccInfoRevertive(int device, int index, const char* text) override
    {
        // A promise hands out its future only once, so the wait must happen in the first call
        // alone. The flag needs no lock, as the calls come on one delivery thread.
        if (!m_held) {
            m_held = true;
            release.get_future().wait();
        }
        // Recorded after the wait, so the held change keeps its place as the first event and none
        // is lost.
        shimRecorder::cccInfoRevertive(device, index, text);
    }

private:
    bool m_held = false;
};

TEST_F(NetworkedFacility, ACallbackThatFallsBehindHoldsBackTheBrokerNotTheCallers)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    holdingCallback holding;
    ASSERT_TRUE(watcher->reg(&holding, 20, 1, 4, 0));
    // Three times the queue's capacity, so the queue has to fill up even though the delivery
    // thread has already taken a change out of it.
    const int changes = 3 * int(velk_shim_delivery::capacity);
    for (int n = 0; n < changes; ++n)
        sender->infoWrite(20, 1 + n % 4, std::to_string(n).c_str(), false);
    ASSERT_TRUE(sender->flush(60000));
    // The watcher's queue fills up; its reading of the broker waits for room.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The queue fills in the background, hence the polling; the deadline keeps the loop from
    // running for ever if it does not fill.
    while (watcher->queuedChanges() < velk_shim_delivery::capacity && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(watcher->queuedChanges(), velk_shim_delivery::capacity);

    // Meanwhile the watcher's own lookups, polls and commands go on.
    std::string name;
    EXPECT_TRUE(watcher->databaseName(10, 1, 0, name));
    EXPECT_FALSE(name.empty());
    // The callback is registered for device 20 only, so this poll and the take on router 10 add no
    // events, and the count below stays exact.
    watcher->routerPoll(10, 1, 1, false);
    watcher->routerCrosspoint(10, 2, 1, "", false);
    EXPECT_TRUE(sender->flush(60000));

    // Has to come before the flush of the watcher, which cannot finish while its delivery thread
    // is held.
    holding.release.set_value();
    ASSERT_TRUE(watcher->flush(60000));
    const QStringList events = holding.events();
    ASSERT_EQ(events.size(), changes);
    for (int n = 0; n < changes; ++n)
        ASSERT_EQ(events[n], QStringLiteral("info 20 %1 %2").arg(1 + n % 4).arg(n));
    watcher->unreg(&holding, 0, 0);
}

}  // namespace
