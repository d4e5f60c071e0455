// The comms client over the demo facility: what registrations receive, polls,
// name databases and bad input.
#include "shimRecorder.h"
#include "velk_debugCapture.h"
#include "velk_shim_simulation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Puts the simulated facility back to its starting state around each test, so no crosspoint, name
// or level leaks from one test to the next. Commands go through shim or the inject functions, the
// comms thread calls the recorder back, and deliveredTo() collects what arrived.
class ShimLoader : public ::testing::Test
{
protected:
    void SetUp() override { velk_shim_simulation::reset(); }
    void TearDown() override { velk_shim_simulation::reset(); }

    // Flushes before reading because callbacks arrive on another thread; without it the list could
    // be read too early. Clearing afterwards makes each call return only what came since the last
    // one. The flush is not tied to one recorder, so events for the others wait in their own lists
    // until they are asked for.
    QStringList deliveredTo(shimRecorder& recorder)
    {
        velk_shim_simulation::flush();
        const QStringList events = recorder.events();
        recorder.clear();
        return events;
    }

    // Fetched while the fixture is constructed, before any SetUp() runs. In OwnFacility that is
    // before CC_ROOT is changed, so those tests need device files to be read later than this call.
    velk_dll_client_shim* shim = velk_shim_loader::csiShim();
};

// An inclusive index range on one device. One range covers router destinations, info slots, GPIs
// and database entries alike.
struct Range
{
    int device, first, last;
};

// The registrations are made before act runs. act also gets the recorder, so that it can register
// or unregister by itself. The expected events are compared in order.
struct RegistrationCase
{
    const char* name;
    std::vector<Range> registrations;
    std::function<void(velk_dll_client_shim*, shimRecorder*)> act;
    QStringList expected;
};

TEST_F(ShimLoader, RegistrationsReceiveExactlyTheChangesTheyCover)
{
    using namespace velk_shim_simulation;
    const std::vector<RegistrationCase> cases = {
        {"one range, every kind",
         {{10, 1, 4}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             // The call takes the source before the destination, while the event shows the
             // destination first: source 5 to destination 3 gives "router 10 3 5". The range 1 to
             // 4 is held against the destination, so source 5 does no harm here, but destination 5
             // on the next line is left out.
             s->routerCrosspoint(10, 5, 3, "", false);
             s->routerCrosspoint(10, 6, 5, "", false);
             s->infoWrite(10, 4, "a", false);
             s->infoWrite(10, 5, "b", false);
             s->gpiSwitch(10, 1, true, false);
             s->gpiSwitch(10, 9, true, false);
         },
         {"router 10 3 5", "info 10 4 a", "gpi 10 1 1"}},
        {"range ends are included",
         {{10, 4, 6}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             // 3 and 7 lie just outside the range 4 to 6, while 4 and 6 are its two ends.
             for (int destination : {3, 4, 6, 7})
                 s->routerCrosspoint(10, 2, destination, "", false);
         },
         {"router 10 4 2", "router 10 6 2"}},
        {"overlapping ranges deliver once",
         {{10, 1, 8}, {10, 4, 12}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             // Destination 5 lies in both ranges and must still give one event. Destination 10 is
             // only in the second range, 2 only in the first, and 14 in neither.
             s->routerCrosspoint(10, 2, 5, "", false);
             s->routerCrosspoint(10, 3, 10, "", false);
             s->routerCrosspoint(10, 4, 2, "", false);
             s->routerCrosspoint(10, 5, 14, "", false);
         },
         {"router 10 5 2", "router 10 10 3", "router 10 2 4"}},
        {"other devices are not delivered",
         {{20, 1, 4}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             s->routerCrosspoint(10, 2, 1, "", false);
             s->infoWrite(20, 1, "x", false);
             s->gpiSwitch(20, 2, false, false);
         },
         {"info 20 1 x", "gpi 20 2 0"}},
        {"setting the same value again is reported again",
         {{10, 1, 16}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             // Changes are not compared with the old value: the repeated route and the repeated
             // GPI level each give an event of their own.
             s->routerCrosspoint(10, 2, 1, "", false);
             s->routerCrosspoint(10, 2, 1, "", false);
             s->gpiSwitch(10, 3, false, false);
         },
         {"router 10 1 2", "router 10 1 2", "gpi 10 3 0"}},
        {"database changes go by entry index",
         {{10, 8, 8}},
         [](velk_dll_client_shim* s, shimRecorder*) {
             // The arguments are device, entry and database. The range 8 to 8 is held against the
             // entry, so changes of entry 8 arrive from both databases and entry 3 is dropped.
             s->databaseModify(10, 8, 0, "GFX", false, true);
             s->databaseModify(10, 8, 1, "PGM", false, true);
             s->databaseModify(10, 3, 0, "CAM X", false, true);
         },
         {"database 10 8 0", "database 10 8 1"}},
        {"unreg of one device keeps the others",
         {{10, 1, 16}, {20, 1, 16}},
         [](velk_dll_client_shim* s, shimRecorder* r) {
             // Naming a device removes only the registrations on it. The cleanup calls in these
             // tests pass device 0 instead, which stands for every device.
             s->unreg(r, 10, 0);
             s->routerCrosspoint(10, 2, 1, "", false);
             s->infoWrite(20, 1, "still", false);
         },
         {"info 20 1 still"}},
        {"injected changes are reported like commands",
         {{20, 1, 4096}},
         [](velk_dll_client_shim*, shimRecorder*) {
             injectInfo(20, 4096, "last");
             injectGpi(20, 7, true);
             injectRouter(20, 2, 3);
             // Here the database comes before the entry, the other way round from databaseModify.
             // Database 1, entry 4 is therefore reported as "database 20 4 1".
             injectDatabaseName(20, 1, 4, "DOOR 2");
         },
         {"info 20 4096 last", "gpi 20 7 1", "router 20 2 3", "database 20 4 1"}},
        {"a registration does not receive what happened before it",
         {},
         [](velk_dll_client_shim* s, shimRecorder* r) {
             // There is no flush between this write and the registration, so the write may still
             // be under way when reg is called. It must not arrive even then: what counts is who
             // was registered when the change was made.
             s->infoWrite(10, 1, "before", false);
             s->reg(r, 10, 1, 1, 0);
             s->infoWrite(10, 1, "after", false);
         },
         {"info 10 1 after"}},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one facility, so each starts from a fresh state, whatever the case
        // before it routed or renamed.
        velk_shim_simulation::reset();
        shimRecorder recorder;
        for (const Range& r : c.registrations)
            ASSERT_TRUE(shim->reg(&recorder, r.device, r.first, r.last, 1));
        c.act(shim, &recorder);
        EXPECT_EQ(deliveredTo(recorder), c.expected);
        // The recorder ends with this pass of the loop, so its registrations must go first; a
        // later callback would otherwise reach a destroyed object.
        shim->unreg(&recorder, 0, 0);
    }
}

// Commands from two threads and a poll must all be answered on one thread that is neither of the
// callers. Callback code can then count on never running in parallel with itself or inside the
// call that caused it.
TEST_F(ShimLoader, CallbacksArriveOnTheCommsThread)
{
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 10, 1, 16, 0));
    shim->routerCrosspoint(10, 3, 1, "", false);
    std::thread::id otherThread;
    std::thread other([&] {
        otherThread = std::this_thread::get_id();
        shim->infoWrite(10, 2, "from another thread", false);
    });
    // The join makes otherThread readable without a lock and puts the info write before the poll
    // below.
    other.join();
    shim->routerPoll(10, 1, 2, false);
    // One event from the crosspoint, one from the info write and two from polling destinations 1
    // and 2.
    EXPECT_EQ(deliveredTo(recorder).size(), 4);
    const std::set<std::thread::id> threads = recorder.threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_NE(*threads.begin(), otherThread);
    shim->unreg(&recorder, 0, 0);
}

// A poll reports the stored state as ordinary change events, cut down first to the indices the
// device has and then to those each recorder registered for.
TEST_F(ShimLoader, PollsReportTheCurrentStateOfTheirRange)
{
    shimRecorder all;
    shimRecorder some;
    ASSERT_TRUE(shim->reg(&all, 10, 1, 4096, 0));
    ASSERT_TRUE(shim->reg(&some, 10, 5, 6, 0));

    shim->routerPoll(10, 1, 3, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"router 10 1 1", "router 10 2 1", "router 10 3 1"}));

    // Source 7 goes to destination 2, which only the first recorder covers. Source 16 goes to
    // destination 6, which both cover.
    shim->routerCrosspoint(10, 7, 2, "", false);
    shim->routerCrosspoint(10, 16, 6, "", false);
    shim->infoWrite(10, 2, "hello", false);
    shim->gpiSwitch(10, 3, true, false);
    // Throws away the reports of the four changes, so that the lists below hold poll answers only.
    // The second recorder has heard "router 10 6 16" by now, which would otherwise turn up again
    // in its final check.
    deliveredTo(all);
    deliveredTo(some);

    shim->routerPoll(10, 1, 3, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"router 10 1 1", "router 10 2 7", "router 10 3 1"}));
    // The upper end is cut to the 16 destinations there are, so 15 to 100 answers for 15 and 16.
    // The polls below do the same at the other limits: -5 to 4 becomes 1 to 4, and 4095 to 9999
    // becomes 4095 to 4096.
    shim->routerPoll(10, 15, 100, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"router 10 15 1", "router 10 16 1"}));
    shim->infoPoll(10, 1, 2, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"info 10 1 ", "info 10 2 hello"}));
    shim->gpiPoll(10, -5, 4, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"gpi 10 1 0", "gpi 10 2 0", "gpi 10 3 1", "gpi 10 4 0"}));
    shim->infoPoll(10, 4095, 9999, false);
    EXPECT_EQ(deliveredTo(all), QStringList({"info 10 4095 ", "info 10 4096 "}));

    // Each callback hears only the indices it registered for.
    shim->routerPoll(10, 1, 16, false);
    // The earlier polls touched neither router destination 5 nor 6, so these two events come from
    // the last poll alone. Destination 6 shows the source 16 set above.
    EXPECT_EQ(deliveredTo(some), QStringList({"router 10 5 1", "router 10 6 16"}));
    EXPECT_EQ(deliveredTo(all).size(), 16);

    shim->unreg(&all, 0, 0);
    shim->unreg(&some, 0, 0);
}

// A poll that no registration covers sends nothing anywhere; what is
// changed or polled after it still arrives, in order, with the comms thread
// busy or asleep.
TEST_F(ShimLoader, PollsNobodyHearsLeaveLaterDeliveriesAlone)
{
    shimRecorder elsewhere;
    ASSERT_TRUE(shim->reg(&elsewhere, 10, 15, 16, 0));
    // Shows that the registration works before the polls that it must not hear; an empty list
    // further down then means that nothing was sent.
    velk_shim_simulation::injectRouter(10, 15, 3);
    EXPECT_EQ(deliveredTo(elsewhere), QStringList({"router 10 15 3"}));

    // Destinations 1 to 14 stop just short of the registered 15 and 16, so none of these polls has
    // a listener. The repetition gives the comms thread many chances to miss the wake-up for a
    // later delivery.
    for (int i = 0; i < 100; ++i)
        shim->routerPoll(10, 1, 14, false);
    shim->infoPoll(10, 1, 14, false);
    shim->gpiPoll(20, 1, 4, false);
    EXPECT_TRUE(deliveredTo(elsewhere).isEmpty());

    shimRecorder later;
    ASSERT_TRUE(shim->reg(&later, 10, 2, 3, 0));
    // This poll must answer with the state at the time of the call. Destination 3 is reported with
    // source 1, although the next line changes it to 5 before anything is flushed. The list for
    // destinations 2 and 3 is then two poll answers, one change and two poll answers.
    shim->routerPoll(10, 1, 14, false);
    shim->routerCrosspoint(10, 5, 3, "", false);
    shim->routerPoll(10, 1, 16, false);
    EXPECT_EQ(deliveredTo(later), QStringList({"router 10 2 1", "router 10 3 1", "router 10 3 5", "router 10 2 1", "router 10 3 5"}));
    EXPECT_EQ(deliveredTo(elsewhere), QStringList({"router 10 15 3", "router 10 16 1"}));

    shim->unreg(&later, 0, 0);
    shim->unreg(&elsewhere, 0, 0);
}

TEST_F(ShimLoader, NameDatabasesComeFromTheDeviceFile)
{
    std::string name = "untouched";
    // databaseName takes the entry before the database, while databaseIndex takes the database
    // before the name. Swapped numbers still compile, so check the order when adding a lookup.
    EXPECT_TRUE(shim->databaseName(10, 5, 0, name));
    EXPECT_EQ(name, "VT 1");
    EXPECT_TRUE(shim->databaseName(10, 9, 1, name));
    EXPECT_EQ(name, "TX 1");
    EXPECT_TRUE(shim->databaseName(20, 1, 0, name));
    EXPECT_EQ(name, "ON AIR");
    EXPECT_EQ(shim->databaseIndex(10, 0, "GRAPHICS"), 8);
    EXPECT_EQ(shim->databaseIndex(10, 1, "MON 1"), 1);
    EXPECT_EQ(shim->databaseIndex(10, 1, "TX 2"), 10);
}

TEST_F(ShimLoader, DatabaseModifyRenamesAndReports)
{
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 10, 1, 16, 0));
    EXPECT_TRUE(shim->databaseModify(10, 8, 0, "GFX 1", false, true));
    std::string name;
    // Read without a flush: the new name must be there as soon as databaseModify returns. Only the
    // report travels through the comms thread.
    EXPECT_TRUE(shim->databaseName(10, 8, 0, name));
    EXPECT_EQ(name, "GFX 1");
    EXPECT_EQ(shim->databaseIndex(10, 0, "GFX 1"), 8);
    EXPECT_EQ(deliveredTo(recorder), QStringList({"database 10 8 0"}));

    // Without notify the name changes quietly.
    EXPECT_TRUE(shim->databaseModify(10, 1, 1, "MON A", false, false));
    EXPECT_TRUE(shim->databaseName(10, 1, 1, name));
    EXPECT_EQ(name, "MON A");
    EXPECT_EQ(deliveredTo(recorder), QStringList());

    shim->unreg(&recorder, 0, 0);
    // Renames live in memory only, so a reset brings back the name from the device file.
    velk_shim_simulation::reset();
    EXPECT_TRUE(shim->databaseName(10, 8, 0, name));
    EXPECT_EQ(name, "GRAPHICS");
}

// Looks up the source name of every router change it gets, on the comms
// thread, as a script control does.
class sourceNamer : public shimRecorder
{
public:
    // Calls back into the shim while a delivery is in progress, so the lookup must not wait for
    // that delivery to finish. The source number is used as the entry in database 0. The lock is
    // taken only after the lookup and is never held during a call into the shim.
    void cccRtrRevertive(int device, int index, int source) override
    {
        // A failed lookup leaves its argument alone, so "?" in the list would mean that the name
        // was not found.
        std::string name = "?";
        velk_shim_loader::csiShim()->databaseName(device, source, 0, name);
        shimRecorder::cccRtrRevertive(device, index, source);
        QMutexLocker lock(&m_namesLock);
        m_names.append(QString::fromStdString(name));
    }
    // Hands over the names and empties the list in one step under the lock. Flush first, or names
    // still being looked up will land in the next call.
    QStringList names()
    {
        QMutexLocker lock(&m_namesLock);
        return std::exchange(m_names, {});
    }

private:
    // Guards m_names, which the comms thread fills and the test thread empties.
    QMutex m_namesLock;
    QStringList m_names;
};

struct RenameCase
{
    const char* name;
    std::function<void(velk_dll_client_shim*)> rename;
    const char* seen;  // the name the next change of source 5 is given (each case starts from the file)
};

// A callback must get the current name even when the comms thread has looked the same one up
// before. Each way of changing a name is tried, with and without a report, because a remembered
// name that is dropped only on reports would miss the quiet ones.
TEST_F(ShimLoader, ACallbacksNameLookupSeesEveryRename)
{
    const RenameCase cases[] = {
        {"nothing renamed", [](velk_dll_client_shim*) {}, "VT 1"},
        {"renamed and reported", [](velk_dll_client_shim* s) { s->databaseModify(10, 5, 0, "VT A", false, true); }, "VT A"},
        {"renamed quietly", [](velk_dll_client_shim* s) { s->databaseModify(10, 5, 0, "VT B", false, false); }, "VT B"},
        {"renamed by the facility", [](velk_dll_client_shim*) { velk_shim_simulation::injectDatabaseName(10, 0, 5, "VT C"); }, "VT C"},
        {"another name renamed", [](velk_dll_client_shim* s) { s->databaseModify(10, 6, 0, "VT X", false, false); }, "VT 1"},
        {"the facility read again", [](velk_dll_client_shim*) { velk_shim_simulation::reset(); }, "VT 1"},
    };
    for (const RenameCase& k : cases) {
        SCOPED_TRACE(k.name);
        sourceNamer namer;
        ASSERT_TRUE(shim->reg(&namer, 10, 1, 16, 0));
        // The name is looked up once before, so that the comms thread has read it.
        velk_shim_simulation::injectRouter(10, 1, 5);
        // Makes sure the first lookup is over before the rename starts. Its answer, "VT 1", is
        // then thrown away so that only the second lookup is compared.
        velk_shim_simulation::flush();
        namer.names();
        k.rename(shim);
        // Registers again because one of the cases resets the facility. In the other cases the
        // same range is now registered twice, and the single expected name shows that the change
        // still arrives once.
        ASSERT_TRUE(shim->reg(&namer, 10, 1, 16, 0));
        velk_shim_simulation::injectRouter(10, 2, 5);
        velk_shim_simulation::flush();
        EXPECT_EQ(namer.names(), QStringList({QString::fromLatin1(k.seen)}));
        shim->unreg(&namer, 0, 0);
        // Undoes the rename for the next case. Without it "VT C" would still stand when "another
        // name renamed" expects "VT 1".
        velk_shim_simulation::reset();
    }
}

// line is the whole debug output expected from act, compared exactly, so a second message fails
// the case as well.
struct BadInputCase
{
    const char* name;
    std::function<void(velk_dll_client_shim*)> act;
    QString line;
};

// Each refused call must write one line, send no event and leave the state as it was. The cases
// probe both sides of the valid numbers, such as destinations 0 and 17 of 16, or slots 0 and 4097
// of 4096. The name with %1 in it must appear unchanged in the message, so it must not be taken
// for a placeholder of QString::arg.
TEST_F(ShimLoader, BadInputChangesNothingAndWritesOneLine)
{
    using namespace velk_shim_simulation;
    // Shared by the lookup cases through a reference. It must still hold this text after the loop,
    // which shows that failed lookups do not write to their output.
    std::string name = "untouched";
    const std::vector<BadInputCase> cases = {
        {"crosspoint on an unknown device", [](velk_dll_client_shim* s) { s->routerCrosspoint(99, 1, 1, "", false); },
         "velk_shim_loader: routerCrosspoint: unknown device 99"},
        {"crosspoint to a missing destination", [](velk_dll_client_shim* s) { s->routerCrosspoint(10, 1, 17, "", false); },
         "velk_shim_loader: routerCrosspoint: device 10 has no destination 17"},
        {"crosspoint to destination 0", [](velk_dll_client_shim* s) { s->routerCrosspoint(10, 1, 0, "", false); },
         "velk_shim_loader: routerCrosspoint: device 10 has no destination 0"},
        {"crosspoint from a missing source", [](velk_dll_client_shim* s) { s->routerCrosspoint(10, 17, 1, "", false); },
         "velk_shim_loader: routerCrosspoint: device 10 has no source 17"},
        {"info slot above the last", [](velk_dll_client_shim* s) { s->infoWrite(10, 4097, "x", false); },
         "velk_shim_loader: infoWrite: device 10 has no information slot 4097"},
        {"info slot 0", [](velk_dll_client_shim* s) { s->infoWrite(20, 0, "x", false); },
         "velk_shim_loader: infoWrite: device 20 has no information slot 0"},
        {"info on an unknown device", [](velk_dll_client_shim* s) { s->infoWrite(997, 1, "PA x", false); },
         "velk_shim_loader: infoWrite: unknown device 997"},
        {"GPI 0", [](velk_dll_client_shim* s) { s->gpiSwitch(20, 0, true, false); },
         "velk_shim_loader: gpiSwitch: device 20 has no GPI 0"},
        {"GPI on device 0", [](velk_dll_client_shim* s) { s->gpiSwitch(0, 1, true, false); },
         "velk_shim_loader: gpiSwitch: unknown device 0"},
        {"rename outside the database", [](velk_dll_client_shim* s) { EXPECT_FALSE(s->databaseModify(10, 17, 0, "X", false, true)); },
         "velk_shim_loader: databaseModify: device 10 has no entry 17 in database 0"},
        {"rename in database 2", [](velk_dll_client_shim* s) { EXPECT_FALSE(s->databaseModify(10, 1, 2, "X", false, true)); },
         "velk_shim_loader: databaseModify: device 10 has no database 2"},
        {"name outside the database",
         [&name](velk_dll_client_shim* s) { EXPECT_FALSE(s->databaseName(20, 5, 1, name)); },
         "velk_shim_loader: databaseName: device 20 has no entry 5 in database 1"},
        {"name on an unknown device", [&name](velk_dll_client_shim* s) { EXPECT_FALSE(s->databaseName(99, 1, 0, name)); },
         "velk_shim_loader: databaseName: unknown device 99"},
        {"unknown name", [](velk_dll_client_shim* s) { EXPECT_EQ(s->databaseIndex(10, 0, "NO SUCH %1"), -1); },
         "velk_shim_loader: databaseIndex: device 10 has no name \"NO SUCH %1\" in database 0"},
        {"names are compared exactly", [](velk_dll_client_shim* s) { EXPECT_EQ(s->databaseIndex(10, 0, "cam 1"), -1); },
         "velk_shim_loader: databaseIndex: device 10 has no name \"cam 1\" in database 0"},
        {"router poll past the last destination", [](velk_dll_client_shim* s) { s->routerPoll(10, 17, 20, false); },
         "velk_shim_loader: routerPoll: device 10 has nothing in 17 to 20"},
        {"info poll past the last slot", [](velk_dll_client_shim* s) { s->infoPoll(10, 5000, 6000, false); },
         "velk_shim_loader: infoPoll: device 10 has nothing in 5000 to 6000"},
        {"reversed GPI poll", [](velk_dll_client_shim* s) { s->gpiPoll(10, 3, 2, false); },
         "velk_shim_loader: gpiPoll: device 10 has nothing in 3 to 2"},
        {"poll on an unknown device", [](velk_dll_client_shim* s) { s->routerPoll(99, 1, 16, false); },
         "velk_shim_loader: routerPoll: unknown device 99"},
        {"reg on an unknown device",
         [](velk_dll_client_shim* s) {
             // Lives only inside this lambda and is not unregistered, since a refused reg must not
             // keep the pointer.
             shimRecorder stray;
             EXPECT_FALSE(s->reg(&stray, 99, 1, 10, 0));
         },
         "velk_shim_loader: reg: unknown device 99"},
        {"reg without a callback", [](velk_dll_client_shim* s) { EXPECT_FALSE(s->reg(nullptr, 10, 1, 2, 0)); },
         "velk_shim_loader: reg: no callback for device 10"},
        {"reg with an empty range",
         [](velk_dll_client_shim* s) {
             shimRecorder stray;
             EXPECT_FALSE(s->reg(&stray, 10, 5, 1, 0));
         },
         "velk_shim_loader: reg: device 10 range 5 to 1 is empty"},
        {"injected route outside the router", [](velk_dll_client_shim*) { injectRouter(20, 5, 1); },
         "velk_shim_loader: injectRouter: device 20 has no destination 5"},
        {"injected info on an unknown device", [](velk_dll_client_shim*) { injectInfo(99, 1, "x"); },
         "velk_shim_loader: injectInfo: unknown device 99"},
        {"injected GPI above the last", [](velk_dll_client_shim*) { injectGpi(20, 4097, true); },
         "velk_shim_loader: injectGpi: device 20 has no GPI 4097"},
        {"injected name outside the database", [](velk_dll_client_shim*) { injectDatabaseName(20, 0, 0, "X"); },
         "velk_shim_loader: injectDatabaseName: device 20 has no entry 0 in database 0"},
    };

    // The ranges run from 0 to 5000, wider than either device, and are accepted all the same. An
    // event wrongly sent for index 0 or 4097 would therefore be heard.
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 10, 0, 5000, 0));
    ASSERT_TRUE(shim->reg(&recorder, 20, 0, 5000, 0));
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a line belongs to the case that caused it.
        velk_debugCapture capture;
        c.act(shim);
        // Waits for the comms thread before the two checks, so that a stray event cannot slip in
        // after them.
        velk_shim_simulation::flush();
        EXPECT_EQ(capture.lines(), QStringList({c.line}));
        EXPECT_EQ(recorder.events(), QStringList());
    }
    EXPECT_EQ(name, "untouched");

    // Nothing moved: the routers still stand as they started, the names as in the files.
    shim->routerPoll(10, 1, 16, false);
    shim->routerPoll(20, 1, 4, false);
    shim->gpiPoll(20, 1, 1, false);
    shim->infoPoll(20, 1, 1, false);
    const QStringList state = deliveredTo(recorder);
    // 16 destinations on device 10, 4 on device 20, one GPI and one info slot. The router events
    // fill positions 0 to 19, which is why the last two are read from position 20.
    ASSERT_EQ(state.size(), 22);
    for (int destination = 1; destination <= 16; ++destination)
        EXPECT_EQ(state[destination - 1], QStringLiteral("router 10 %1 1").arg(destination));
    EXPECT_EQ(state.mid(20), QStringList({"gpi 20 1 0", "info 20 1 "}));
    EXPECT_TRUE(shim->databaseName(10, 1, 0, name));
    EXPECT_EQ(name, "CAM 1");
    EXPECT_TRUE(shim->databaseName(20, 4, 0, name));
    EXPECT_EQ(name, "DOOR");
    shim->unreg(&recorder, 0, 0);
}

TEST_F(ShimLoader, LongInfoTextsArriveWhole)
{
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 20, 1, 2, 0));
    std::string text;
    // The running numbers make a lost or repeated piece visible. "entry 0," to "entry 9," give 80
    // characters, 10 to 99 give 810 more, and 100 to 110 add 110, so the text ends at exactly
    // 1000.
    for (int i = 0; text.size() < 1000; ++i)
        text += "entry " + std::to_string(i) + ",";
    shim->infoWrite(20, 1, text.c_str(), false);
    // The joined string is gone at the end of this statement, while its delivery is awaited only
    // at the flush below. The simulation cannot rely on the pointer after the call returns.
    velk_shim_simulation::injectInfo(20, 2, (text + "!").c_str());
    shim->infoPoll(20, 1, 1, false);
    const QString expected = QString::fromStdString(text);
    EXPECT_EQ(deliveredTo(recorder), QStringList({"info 20 1 " + expected, "info 20 2 " + expected + "!",
                                                  "info 20 1 " + expected}));
    shim->unreg(&recorder, 0, 0);
}

// The simulation writes down the latest command and the latest registration as text, so that tests
// can check arguments no event shows, such as the last flag.
TEST_F(ShimLoader, LastCommandAndRegistrationKeepEveryArgument)
{
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "");
    EXPECT_EQ(velk_shim_simulation::lastRegistration(), "");

    // In line, a text argument stands in square brackets and a null pointer is written as null
    // without them, which keeps null and empty apart.
    struct Case { std::function<void(velk_dll_client_shim*)> act; std::string line; };
    const std::vector<Case> cases = {
        {[](velk_dll_client_shim* s) { s->routerCrosspoint(10, 5, 3, "take", true); }, "routerCrosspoint 10 5 3 [take] true"},
        {[](velk_dll_client_shim* s) { s->routerCrosspoint(10, 5, 3, "", false); }, "routerCrosspoint 10 5 3 [] false"},
        // Written down even when the facility refuses it.
        {[](velk_dll_client_shim* s) { s->routerCrosspoint(99, 1, 1, nullptr, false); }, "routerCrosspoint 99 1 1 null false"},
        {[](velk_dll_client_shim* s) { s->infoWrite(20, 2, "ON AIR", true); }, "infoWrite 20 2 [ON AIR] true"},
        {[](velk_dll_client_shim* s) { s->gpiSwitch(20, 1, false, true); }, "gpiSwitch 20 1 false true"},
        {[](velk_dll_client_shim* s) { s->databaseModify(10, 3, 1, "MON", false, true); }, "databaseModify 10 3 1 [MON] false true"},
    };
    for (const Case& c : cases) {
        // No flush is needed here: the command must be on record when the call returns.
        c.act(shim);
        EXPECT_EQ(velk_shim_simulation::lastCommand(), c.line);
    }

    shimRecorder recorder;
    shim->reg(&recorder, 10, 1, 16, 1);
    EXPECT_EQ(velk_shim_simulation::lastRegistration(), "reg 10 1 16 1");
    // Refused, because device 99 is unknown, yet still written down with its arguments as given.
    shim->reg(&recorder, 99, 4, 2, 0);
    EXPECT_EQ(velk_shim_simulation::lastRegistration(), "reg 99 4 2 0");
    // Polls and lookups are no commands.
    shim->routerPoll(10, 1, 2, false);
    std::string name;
    shim->databaseName(10, 1, 0, name);
    // Still the last entry of the cases above: the two registrations, the poll and the lookup have
    // not replaced it.
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "databaseModify 10 3 1 [MON] false true");
    shim->unreg(&recorder, 0, 0);

    velk_shim_simulation::reset();
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "");
    EXPECT_EQ(velk_shim_simulation::lastRegistration(), "");
}

// A facility tree of the test's own, set as CC_ROOT/CC_SYSTEM while it lives.
class OwnFacility : public ShimLoader
{
protected:
    // The variables are set before the base class resets the facility, so that device files are
    // then looked for in the temporary tree.
    void SetUp() override
    {
        // Saved before the first assertion. GoogleTest runs TearDown() even when SetUp() fails,
        // and it would otherwise write back values that were never read.
        m_root = qgetenv("CC_ROOT");
        m_system = qgetenv("CC_SYSTEM");
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("site/config/system"));
        qputenv("CC_ROOT", m_dir.path().toLocal8Bit());
        qputenv("CC_SYSTEM", "site");
        ShimLoader::SetUp();
    }
    // Restores the variables before the reset, so that the facility does not go on using the
    // temporary tree. The directory itself is deleted later, when the fixture is destroyed.
    void TearDown() override
    {
        qputenv("CC_ROOT", m_root);
        qputenv("CC_SYSTEM", m_system);
        ShimLoader::TearDown();
    }
    // Replaces a file that is already there. The file is closed on return, so the shim can read
    // the full text straight afterwards. The name carries the device number in three digits, as in
    // dev_005.ini for device 5.
    void writeDevice(const QString& name, const QByteArray& text)
    {
        QFile file(m_dir.path() + "/site/config/system/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
    QByteArray m_system;
};

TEST_F(OwnFacility, RouterWithoutSourcesRoutesToZeroAndTakesNoCrosspoint)
{
    // Only database 1 is given, with two entries. It sets the number of destinations, so the poll
    // of 1 to 8 answers for 1 and 2; without database 0 there are no sources, and both stand at 0.
    // The mixed spelling of sections and keys must not matter.
    writeDevice("dev_005.ini", "[database]\ndatabasesize_1=2\n[DATABASE_1]\n1=ONLY\n");
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 5, 1, 2, 0));
    shim->routerPoll(5, 1, 8, false);
    EXPECT_EQ(deliveredTo(recorder), QStringList({"router 5 1 0", "router 5 2 0"}));
    std::string name;
    EXPECT_TRUE(shim->databaseName(5, 1, 1, name));
    EXPECT_EQ(name, "ONLY");
    // Entry 2 has no line in the file but lies within the given size of 2, so the lookup succeeds.
    EXPECT_TRUE(shim->databaseName(5, 2, 1, name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(shim->databaseIndex(5, 1, ""), -1);

    // Started only after the lookups, so that the crosspoint alone accounts for the line compared
    // below.
    velk_debugCapture capture;
    shim->routerCrosspoint(5, 1, 1, "", false);
    velk_shim_simulation::flush();
    EXPECT_EQ(capture.lines(), QStringList({"velk_shim_loader: routerCrosspoint: device 5 has no source 1"}));
    EXPECT_EQ(recorder.events(), QStringList());
    shim->unreg(&recorder, 0, 0);
}

// A device file written in Latin-1 gives its names as UTF-8, and a name
// that is looked for in vain is written as text.
TEST_F(OwnFacility, NamesOfALatin1DeviceFileAreUtf8)
{
    // The byte fc must come back as the UTF-8 pair c3 bc. The literal is split before the "d"
    // because a hex escape takes in every hex digit that follows, and "d" is one.
    writeDevice("dev_008.ini", "[Database]\nDatabaseSize_0=1\n[Database_0]\n1=Kamera S\xfc" "d\n");
    std::string name;
    EXPECT_TRUE(shim->databaseName(8, 1, 0, name));
    EXPECT_EQ(name, "Kamera S\xc3\xbc" "d");
    EXPECT_EQ(shim->databaseIndex(8, 0, "Kamera S\xc3\xbc" "d"), 1);

    velk_debugCapture capture;
    // Six bytes of UTF-8 that make three characters. The message must show those characters, not
    // six single bytes or escapes.
    EXPECT_EQ(shim->databaseIndex(8, 0, "\xce\x9a\xce\xac\xce\xbc"), -1);
    EXPECT_EQ(capture.lines(), QStringList({QStringLiteral(
                                   "velk_shim_loader: databaseIndex: device 8 has no name \"\u039a\u03ac\u03bc\" in database 0")}));
}

TEST_F(OwnFacility, DeviceFilesAreReadOnFirstUseAndAgainAfterReset)
{
    velk_debugCapture capture;
    shimRecorder recorder;
    // Device 7 has no file yet. The failure must not be remembered: once the file is written, the
    // lookup below finds the device without a reset in between.
    EXPECT_FALSE(shim->reg(&recorder, 7, 1, 1, 0));
    EXPECT_EQ(capture.lines(), QStringList({"velk_shim_loader: reg: unknown device 7"}));

    writeDevice("dev_007.ini", "[Database]\nDatabaseSize_0=1\n[Database_0]\n1=FIRST\n");
    std::string name;
    EXPECT_TRUE(shim->databaseName(7, 1, 0, name));
    EXPECT_EQ(name, "FIRST");

    // Once read, the device keeps what it read until reset.
    writeDevice("dev_007.ini", "[Database]\nDatabaseSize_0=1\n[Database_0]\n1=SECOND\n");
    EXPECT_TRUE(shim->databaseName(7, 1, 0, name));
    EXPECT_EQ(name, "FIRST");
    velk_shim_simulation::reset();
    EXPECT_TRUE(shim->databaseName(7, 1, 0, name));
    EXPECT_EQ(name, "SECOND");
}

}  // namespace

namespace {

// Searches the list of files mapped into this process, which Linux keeps in /proc/self/maps. It
// covers the whole process, so a library loaded by an earlier test counts too. The result is also
// false when the list cannot be opened.
bool mqttLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmosquitto");
}

} // namespace

// The embedded facility needs no network: its client leaves the MQTT library
// (and the TLS libraries it brings) unloaded, so the host starts without them.
TEST_F(ShimLoader, TheEmbeddedFacilityNeverLoadsTheMqttLibrary)
{
    // Registers, routes and waits for the delivery before looking, so that a library loaded only
    // on first use would be noticed as well.
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 10, 1, 4, 0));
    shim->routerCrosspoint(10, 5, 3, "", false);
    EXPECT_EQ(deliveredTo(recorder), QStringList{"router 10 3 5"});
    shim->unreg(&recorder, 0, 0);
    EXPECT_FALSE(mqttLibraryMapped());
}
