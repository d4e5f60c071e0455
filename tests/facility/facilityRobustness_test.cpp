// What one misbehaving workstation can and cannot do to the networked
// facility, and what the facility keeps when its service or its broker goes:
// a private broker, the service and clients, with sessions of the broker's
// own protocol standing in for programs that do not follow the rules.
#include "facilityFixture.h"
#include "shimRecorder.h"
#include "velk_debugCapture.h"
#include "velk_shim_device.h"
#include "velk_shim_mqtt.h"
#include "velk_shim_wire.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace velk_shim_wire;

// A session of its own on the broker, outside the comms client: it counts
// what it receives and notes when it is connected.
class rawSession
{
public:
    rawSession(const velk_shim_broker& broker, const std::string& id, bool cleanSession,
               const std::vector<std::string>& filters = {}, int inflight = 100)
        : m_filters(filters)
        , m_mqtt(broker, id, cleanSession,
                 {[this] {
                      for (const std::string& filter : m_filters)
                          m_mqtt.subscribe(filter);
                      ++connections;
                  },
                  [this] { ++losses; }, [this](const QString&) { ++refusals; },
                  [this](const std::string& topic, const std::string&) {
                      std::lock_guard<std::mutex> lock(m_lock);
                      ++received;
                      m_topics.push_back(topic);
                  }},
                 inflight)
    {
        QString problem;
        EXPECT_TRUE(m_mqtt.start(&problem)) << problem.toStdString();
    }
    velk_shim_mqtt& mqtt() { return m_mqtt; }
    void stop() { m_mqtt.stop(); }

    std::atomic<int> connections{0};
    std::atomic<int> losses{0};
    std::atomic<int> refusals{0};
    std::atomic<long> received{0};

private:
    std::vector<std::string> m_filters;
    std::mutex m_lock;
    std::vector<std::string> m_topics;
    velk_shim_mqtt m_mqtt;  // last: its thread ends first
};

std::string commandPayloadFor(const std::string& client, uint64_t number, const std::string& body)
{
    return client + ' ' + std::to_string(number) + ' ' + body;
}

// Another login that takes the service's client id, with a session kept
// for it, takes nothing: the broker names each session after its login.
TEST_F(NetworkedFacility, NoOtherLoginTakesTheServicesSession)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 10, 1, 16, 0));
    const QString before = serviceOutput();
    std::vector<std::unique_ptr<rawSession>> intruders;
    for (const char* id : {"velk-facility", "facility"})
        intruders.push_back(std::make_unique<rawSession>(login("ws3"), id, false, std::vector<std::string>{stateFilter}));
    ASSERT_TRUE(eventually([&] { return intruders[0]->connections > 0 && intruders[1]->connections > 0; }));

    for (int destination = 1; destination <= 16; ++destination)
        sender->routerCrosspoint(10, 1 + destination % 16, destination, "", false);
    ASSERT_TRUE(sender->flush());
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events().size(), 16);
    for (const auto& intruder : intruders)
        intruder->stop();
    // The service kept its session: not dropped, and no state message came to it.
    const QString since = serviceOutput().mid(before.size());
    EXPECT_FALSE(since.contains("lost the broker")) << since.toStdString();
    EXPECT_FALSE(since.contains("ignored a malformed command")) << since.toStdString();
    sender->routerCrosspoint(10, 9, 1, "", false);
    ASSERT_TRUE(sender->flush());
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events().last(), "router 10 1 9");
    watcher->unreg(&recorder, 0, 0);
}

// A text longer than its slot holds is refused by the client with a line;
// one sent past the client is refused by the service; one longer than the
// broker takes never reaches the service.
TEST_F(NetworkedFacility, AnOversizedWriteIsRefused)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 4, 0));
    {
        velk_debugCapture capture;
        const std::string big(250000, 'x');
        sender->infoWrite(20, 1, big.c_str(), false);
        sender->databaseModify(10, 1, 0, big.c_str(), false, false);
        ASSERT_TRUE(sender->flush());
        EXPECT_EQ(capture.lines().join('\n').toStdString(),
                  QStringList({"velk_shim_loader: infoWrite: device 20 holds texts of at most 4096 bytes; refused one of 250000 bytes",
                               "velk_shim_loader: databaseModify: device 10 holds texts of at most 4096 bytes; refused one of 250000 bytes"})
                      .join('\n')
                      .toStdString());
    }
    const long memoryBefore = serviceMemoryKb();
    rawSession raw(login("ws3"), "raw", true);
    ASSERT_TRUE(eventually([&] { return raw.connections > 0; }));
    const std::string topic = commandTopic("ws3", {Info, 20, 0, 2});
    ASSERT_TRUE(raw.mqtt().publish(topic, commandPayloadFor("raw", 1, std::string(5000, 'y')), false));
    ASSERT_TRUE(eventually([&] {
        return serviceOutput().contains(
            "velk-facility: infoWrite: device 20 holds texts of at most 4096 bytes; refused one of 5000 bytes (from ws3, raw)");
    })) << serviceOutput().toStdString();
    // Far above the broker's limit: it cuts the sender off.
    ASSERT_TRUE(raw.mqtt().publish(topic, commandPayloadFor("raw", 2, std::string(50 * 1024 * 1024, 'z')), false));
    ASSERT_TRUE(eventually([&] { return raw.losses > 0; }));
    raw.stop();

    sender->infoWrite(20, 3, "small", false);
    ASSERT_TRUE(sender->flush());
    ASSERT_TRUE(watcher->flush());
    EXPECT_EQ(recorder.events(), QStringList({"info 20 3 small"}));
    // Not even read into the service.
    EXPECT_LT(serviceMemoryKb() - memoryBefore, 20 * 1024);
    watcher->unreg(&recorder, 0, 0);
}

// A workstation that sends 100,000 commands, each in another client's name,
// as fast as it can: the others' commands go on, the service's memory stays
// within bounds and it keeps a bounded number of clients.
TEST_F(NetworkedFacility, AFloodOfClientNamesIsBounded)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 1, 0));
    const long memoryBefore = serviceMemoryKb();
    ASSERT_GT(memoryBefore, 0);
    {
        rawSession flood(login("ws3"), "flood", true);
        ASSERT_TRUE(eventually([&] { return flood.connections > 0; }));
        const int commands = 100000;
        std::thread sending([&] {
            for (int n = 0; n < commands; ++n)
                flood.mqtt().publish(commandTopic("ws3", {Router, 10, 0, 1 + n % 16}),
                                     commandPayloadFor("name" + std::to_string(n), 1, std::to_string(1 + n % 16)), false, true);
        });
        // Meanwhile the others' commands are applied.
        for (int n = 0; n < 20; ++n) {
            sender->infoWrite(20, 1, std::to_string(n).c_str(), false);
            ASSERT_TRUE(sender->flush(120000));
        }
        sending.join();
        ASSERT_TRUE(eventually([&] { return flood.mqtt().unsentCommands() == 0; }, 120000));
        flood.stop();
    }
    ASSERT_TRUE(watcher->flush(120000));
    EXPECT_EQ(recorder.events().size(), 20);
    EXPECT_EQ(recorder.events().last(), "info 20 1 19");
    // Once the flood has been taken, the memory is what the bounds allow.
    sender->infoWrite(20, 2, "after", false);
    ASSERT_TRUE(sender->flush(120000));
    const long grown = serviceMemoryKb() - memoryBefore;
    std::printf("the service grew by %ld kB from %ld kB\n", grown, memoryBefore);
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A sanitizer's quarantine and shadow memory say nothing of what the
    // service keeps; the bounded table of clients is checked below all the same.
#else
    // Queues, the MQTT library's buffers and the allocator's arenas; an
    // unbounded table of names grew by hundreds of megabytes.
    EXPECT_LT(grown, 96 * 1024) << memoryBefore;
#endif
    QFile kept(stateFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    int clients = 0;
    for (const QByteArray& line : kept.readAll().split('\n'))
        clients += line.startsWith("command ws3 ") ? 1 : 0;
    EXPECT_LE(clients, 64);
    EXPECT_GT(clients, 0);
    watcher->unreg(&recorder, 0, 0);
}

// A session that a workstation keeps and leaves holds no more than the
// broker's bound, however much changes meanwhile.
TEST_F(NetworkedFacility, AParkedSessionIsBounded)
{
    const velk_shim_broker ws3 = login("ws3");
    {
        rawSession parking(ws3, "parked", false, {stateFilter, syncTopic("ws3")});
        ASSERT_TRUE(eventually([&] { return parking.connections > 0; }));
        // Once its own message comes back, the subscription holds.
        const long retained = parking.received;
        ASSERT_TRUE(parking.mqtt().publish(syncTopic("ws3"), "parked", false));
        ASSERT_TRUE(eventually([&] { return parking.received > retained; }));
        parking.stop();
    }
    auto sender = client("ws1");
    const int changes = 45000;
    const std::string text(1000, 'p');
    for (int n = 0; n < changes; ++n)
        sender->infoWrite(20, 1 + n % 4, text.c_str(), false);
    ASSERT_TRUE(sender->flush(120000));

    // Back on its kept session: what waited for it, no more than the bound
    // (32 MB queued, about 33,000 of these, and 1,000 on their way).
    rawSession back(ws3, "parked", false);
    ASSERT_TRUE(eventually([&] { return back.connections > 0; }));
    long seen = -1;
    while (seen != back.received) {
        seen = back.received;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_GT(seen, 1000);
    EXPECT_LE(seen, 35000);
    back.stop();
}

// Three passes over every information slot of device 20, the commands
// numbered one after another: a command lost anywhere leaves a slot at an
// earlier pass. Sent from a session that holds nothing back, so they reach the
// service at the broker's pace, faster than it takes one login's commands.
constexpr int slotCount = velk_shim_device::slotCount;
constexpr int passCommands = 3 * slotCount;

std::string passText(int n)
{
    return (n < slotCount ? "u" : n < 2 * slotCount ? "w" : "v") + std::to_string(n % slotCount);
}

// Commands `from` to `to` (not included) as ws3's client "probe"; `text`
// instead of the passes' own.
void sendPasses(velk_shim_mqtt& mqtt, int from, int to, const char* text = nullptr)
{
    for (int n = from; n < to; ++n) {
        ASSERT_NE(mqtt.publish(commandTopic("ws3", {Info, 20, 0, 1 + n % slotCount}),
                               commandPayloadFor("probe", uint64_t(1 + n), text ? text : passText(n)), false, true),
                  velk_shim_mqtt::Refused);
    }
}

// Every slot holds the last pass's text at the client.
void expectLastPass(velk_shim_network* client, const QString& serviceOutput)
{
    shimRecorder polled;
    ASSERT_TRUE(client->reg(&polled, 20, 1, slotCount, 0));
    client->infoPoll(20, 1, slotCount, false);
    ASSERT_TRUE(client->flush());
    client->unreg(&polled, 0, 0);
    const QStringList held = polled.events();
    ASSERT_EQ(held.size(), slotCount);
    int wrong = 0;
    for (int n = 2 * slotCount; n < passCommands; ++n) {
        const QString expected = QStringLiteral("info 20 %1 %2").arg(1 + n % slotCount).arg(QString::fromStdString(passText(n)));
        if (held[n % slotCount] != expected && wrong++ < 5)
            ADD_FAILURE() << held[n % slotCount].toStdString() << " instead of " << expected.toStdString();
    }
    EXPECT_EQ(wrong, 0) << serviceOutput.toStdString();
}

// Waits until the service has applied every command ws3 sent before.
void waitForService(rawSession& raw, const char* token)
{
    const long before = raw.received;
    ASSERT_TRUE(raw.mqtt().publish(syncRequestTopic("ws3"), token, false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (raw.received == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(raw.received, before) << "no answer from the service";
}

// The service killed while a workstation sends faster than the service takes
// one login's commands, and started again: no command is lost, neither those
// the service had taken but not applied when it was killed nor those sent
// while it was away, and every client holds the last of them. Sent all over
// again afterwards, numbered as before, the commands change nothing.
TEST_F(NetworkedFacility, AServiceKilledUnderLoadComesBackWithItsState)
{
    rawSession raw(login("ws3"), "raw", true, {syncTopic("ws3")}, 0);
    ASSERT_TRUE(eventually([&] { return raw.connections > 0; }));
    sendPasses(raw.mqtt(), 0, passCommands - 1000);
    ASSERT_TRUE(eventually([&] { return raw.mqtt().unsentCommands() == 0; }));
    killService();
    startService();
    EXPECT_TRUE(serviceOutput().contains("velk-facility: took over ")) << serviceOutput().toStdString();
    sendPasses(raw.mqtt(), passCommands - 1000, passCommands);
    sendPasses(raw.mqtt(), 0, passCommands, "again");
    waitForService(raw, "done");
    raw.stop();
    expectLastPass(client("ws1").get(), serviceOutput());
}

// The broker restarted while a workstation sends faster than the service
// takes them: the commands the broker held for the service, those sent while
// it was away and those sent before the service was back on it are all
// applied, once.
TEST_F(NetworkedFacility, ABrokerRestartedUnderLoadLosesNoCommand)
{
    auto watcher = client("ws1");
    rawSession raw(login("ws3"), "raw", true, {syncTopic("ws3")}, 0);
    ASSERT_TRUE(eventually([&] { return raw.connections > 0; }));
    sendPasses(raw.mqtt(), 0, passCommands - 2000);
    ASSERT_TRUE(eventually([&] { return raw.mqtt().unsentCommands() == 0; }));
    sendPasses(raw.mqtt(), passCommands - 2000, passCommands - 1000);
    stopBroker();
    sendPasses(raw.mqtt(), passCommands - 1000, passCommands);
    startBroker();
    ASSERT_TRUE(eventually([&] { return raw.connections > 1; }));
    sendPasses(raw.mqtt(), 0, passCommands, "again");
    waitForService(raw, "done");
    raw.stop();
    ASSERT_TRUE(watcher->waitSynchronised(30000));
    expectLastPass(watcher.get(), serviceOutput());
    expectLastPass(client("ws2").get(), serviceOutput());
}

// A command sent again after the service restarted, numbered as before, is
// applied once: the service carries each client's numbering over.
TEST_F(NetworkedFacility, ACommandSentAgainAfterARestartIsAppliedOnce)
{
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 10, 1, 16, 0));
    rawSession raw(login("ws3"), "raw", true);
    ASSERT_TRUE(eventually([&] { return raw.connections > 0; }));
    const auto route = [&](int destination, uint64_t number, int source) {
        ASSERT_TRUE(raw.mqtt().publish(commandTopic("ws3", {Router, 10, 0, destination}),
                                       commandPayloadFor("probe", number, std::to_string(source)), false));
    };
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        const uint64_t n = killed ? 200 : 100;
        route(5, n, 7);
        ASSERT_TRUE(eventually([&] { return recorder.events().contains("router 10 5 7"); }));
        killed ? killService() : stopService();
        startService();
        recorder.clear();
        route(5, n, 3);      // the same command again
        route(6, n + 1, 2);  // and the next
        ASSERT_TRUE(eventually([&] { return recorder.events().contains("router 10 6 2"); }));
        EXPECT_EQ(recorder.events(), QStringList({"router 10 6 2"}));
        recorder.clear();
        route(6, n + 1, 4);  // again, and one overtaken
        route(6, n - 1, 4);
        route(7, n + 2, 4);
        ASSERT_TRUE(eventually([&] { return recorder.events().contains("router 10 7 4"); }));
        EXPECT_EQ(recorder.events(), QStringList({"router 10 7 4"}));
        recorder.clear();
        route(5, n + 3, 1);
        ASSERT_TRUE(eventually([&] { return recorder.events().contains("router 10 5 1"); }));
        recorder.clear();
    }
    raw.stop();
    watcher->unreg(&recorder, 0, 0);
}

// While the broker is away, commands wait, the client says so once, and
// they are applied when it is back; past the bound they are refused; a
// client that ends with commands the broker never took says how many.
TEST_F(NetworkedFacility, CommandsWaitForTheBrokerWithinABound)
{
    auto sender = client("ws1");
    auto watcher = client("ws2");
    shimRecorder recorder;
    ASSERT_TRUE(watcher->reg(&recorder, 20, 1, 1, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(login("ws1").port);
    velk_debugCapture capture;
    killBroker();
    ASSERT_TRUE(eventually([&] {
        return capture.count(QStringLiteral("velk_shim_loader: lost the broker at %1; reconnecting").arg(address)) == 2;
    }));
    for (int n = 0; n < 300; ++n)
        sender->infoWrite(20, 1, std::to_string(n).c_str(), false);
    startBroker();
    ASSERT_TRUE(sender->flush(30000));
    ASSERT_TRUE(watcher->flush(30000));
    ASSERT_FALSE(recorder.events().isEmpty());
    EXPECT_EQ(recorder.events().last(), "info 20 1 299");
    EXPECT_EQ(capture.count(QStringLiteral("velk_shim_loader: infoWrite: the broker at %1 is away; commands wait and go out when it is back")
                                .arg(address)),
              1)
        << capture.lines().join('\n').toStdString();
    EXPECT_TRUE(capture.contains("velk_shim_loader: 300 commands that waited for the broker went out"))
        << capture.lines().join('\n').toStdString();
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains("could not send")) << line.toStdString();

    // Away again, past the bound, and the client ends before it is back.
    capture.clear();
    killBroker();
    ASSERT_TRUE(eventually([&] { return capture.lines().filter("lost the broker").size() == 2; }));
    const int waiting = int(velk_shim_network::commandsWaitingLimit);
    for (int n = 0; n < waiting + 5; ++n)
        sender->infoWrite(20, 1, "late", false);
    sender->stop();
    startBroker();
    EXPECT_EQ(capture.count(QStringLiteral("velk_shim_loader: infoWrite: %1 commands wait for the broker at %2 already; refused")
                                .arg(waiting)
                                .arg(address)),
              1)
        << capture.lines().join('\n').toStdString();
    EXPECT_TRUE(capture.contains(
        QStringLiteral("velk_shim_loader: ending with %1 commands the broker at %2 never took; they are not carried out")
            .arg(waiting)
            .arg(address)))
        << capture.lines().join('\n').toStdString();
    ASSERT_TRUE(watcher->waitSynchronised(30000));
    ASSERT_TRUE(watcher->flush(30000)) << serviceOutput().toStdString();
    EXPECT_EQ(recorder.events().last(), "info 20 1 299");
    watcher->unreg(&recorder, 0, 0);
}

}  // namespace
