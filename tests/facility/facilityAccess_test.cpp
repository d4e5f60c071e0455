// Who may act for which workstation: the navigation device's requests and
// claims from the logins of the networked facility, and the list that says
// which login belongs to which workstation.
#include "facilityFixture.h"
#include "shimRecorder.h"
#include "velk_debugCapture.h"
#include "velk_shim_mqtt.h"
#include "velk_workstation_logins.h"

#include <mutex>

namespace {

TEST_F(NetworkedFacility, ANavigationRequestIsServedOnlyFromALoginOfItsWorkstation)
{
    auto ws1 = client("ws1");
    auto ws2 = client("ws2");
    shimRecorder host1;  // what the host of workstation 1 would see
    // host1 registers for device 998, index 1, the same pair ws2 names below, so a request wrongly
    // passed on would show up in its events.
    ASSERT_TRUE(ws1->reg(&host1, 998, 1, 1, 0));

    // Who asked, as the service publishes it.
    std::mutex lock;
    // The reader's message callback fills this map while the test polls it, so both sides take the
    // lock. Map and mutex are declared before the reader and so outlive it.
    std::map<std::string, std::string> requesters;
    velk_shim_mqtt reader(login("ws3"), "ws3", true,
                          {[&] { reader.subscribe("velk/state/998/requester/#"); }, {}, {},
                           [&](const std::string& topic, const std::string& payload) {
                               std::lock_guard<std::mutex> guard(lock);
                               requesters[topic] = payload;
                           }});
    QString problem;
    ASSERT_TRUE(reader.start(&problem)) << problem.toStdString();

    ws2->infoWrite(998, 1, "PA RTR_MAIN", false);
    ws2->gpiSwitch(998, 1, true, false);
    // An empty event list proves a refusal only after both flushes: ws2's lets the service deal
    // with its requests, ws1's lets anything sent to host1 arrive.
    ASSERT_TRUE(ws2->flush());
    ASSERT_TRUE(ws1->flush());
    EXPECT_EQ(host1.events(), QStringList());
    for (const char* what : {"navigation request \"PA RTR_MAIN\"", "claim"})
        EXPECT_TRUE(serviceOutput().contains(
            QStringLiteral("velk-facility: ws2 may not act for workstation 1; its %1 is refused\n").arg(what)))
            << serviceOutput().toStdString();

    // The same device and index from the right login is served. The text differs from the refused
    // one, so the two cannot be mistaken for each other.
    ws1->infoWrite(998, 1, "PX RTR_MAIN", false);
    ASSERT_TRUE(ws1->flush());
    EXPECT_EQ(host1.events(), QStringList{"info 998 1 PX RTR_MAIN"});
    EXPECT_FALSE(serviceOutput().contains("ws1 may not act")) << serviceOutput().toStdString();
    // The reader has its own connection, which ws1's flush does not cover, hence the polling. A
    // topic not yet received reads as an empty string and the wait goes on.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        return requesters["velk/state/998/requester/1"] == "ws1 PX RTR_MAIN";
    }));
    reader.stop();
    // host1 is declared after ws1 and destroyed before it, so it must be unregistered while it
    // still exists.
    ws1->unreg(&host1, 0, 0);
}

TEST(WorkstationLogins, AListedLoginActsForItsIndicesOnlyAndOthersByTheirName)
{
    velk_workstation_logins logins;
    ASSERT_EQ(logins.parse("# LOGIN INDEX...\nws1 1\ngallery 4 5  # two desks\nws2 3\n"), QString());
    // A listed login has exactly its listed indices: ws2 is listed with 3, so it may act for 3 and
    // not for 2. An unlisted one goes by its name: ws7 acts for 7, while ws01 does not pass for
    // ws1.
    const struct
    {
        const char* login;
        int workstation;
        bool may;
    } cases[] = {
        {"ws1", 1, true},      {"ws1", 2, false},    {"gallery", 4, true}, {"gallery", 5, true},
        {"gallery", 1, false}, {"ws2", 3, true},     {"ws2", 2, false},    // the list holds over the name
        {"ws7", 7, true},      {"ws7", 1, false},    {"facility", 1, false}, {"", 1, false},
        {"ws01", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logins.mayActFor(c.login, c.workstation), c.may) << c.login << " for " << c.workstation;

    // Lines are counted from 1, and an index of 0 is refused just like a word.
    const struct
    {
        const char* text;
        const char* problem;
    } bad[] = {
        {"ws1\n", "line 1 names no workstation for ws1"},
        {"ws1 1\nws2 two\n", "line 2: \"two\" is no workstation index"},
        {"ws1 0\n", "line 1: \"0\" is no workstation index"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(logins.parse(b.text), QString(b.problem));
    EXPECT_EQ(velk_workstation_logins().read("/nonexistent/workstations"),
              QString("cannot read the workstation list /nonexistent/workstations"));
}

}  // namespace
