// The hand-over under load: the panel stays responsive under a burst,
// memory stays bounded under a producer faster than the script, and nothing
// waits forever when the control's thread and a held comms thread meet.
#include "scriptorDevice.h"
#include "velk_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using scriptorRevertiveLoadTest = scriptorDeviceTest;

// Debug lines go nowhere while it lives: a million of them would only fill
// the test's output.
class quietDebug
{
public:
    quietDebug()
        : m_previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}))
        , m_previousSink(velk_setDebugStringSink([](const char*) {}))
    {
    }
    ~quietDebug()
    {
        qInstallMessageHandler(m_previous);
        velk_setDebugStringSink(m_previousSink);
    }

private:
    QtMessageHandler m_previous;
    velk_debugStringSink m_previousSink;
};

// Injects information changes 1, 2, 3, ... into device 20, index 1, on its
// own thread, until `count` (0: until stopped).
class injector
{
public:
    explicit injector(long count)
        : m_thread([this, count] {
            for (long n = 1; !m_stop && (count == 0 || n <= count); ++n) {
                velk_shim_simulation::injectInfo(20, 1, std::to_string(n).c_str());
                m_injected = n;
            }
            m_done = true;
        })
    {
    }
    ~injector()
    {
        m_stop = true;
        m_thread.join();
    }
    // A producer held back waits for the script: the event loop runs until it has stopped.
    void stop(const std::function<bool()>& runUntil)
    {
        m_stop = true;
        runUntil();
    }
    long injected() const { return m_injected; }
    bool done() const { return m_done; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<long> m_injected{0};
    std::thread m_thread;
};

// Counts the changes and checks that each is the next one; `work` runs per change.
QByteArray inOrderScript(const QByteArray& work = {})
{
    return "n = 0 wrong = 0 x = 0\n"
           "function RevertiveCallback(t)\n"
           "  n = n + 1\n"
           "  if t.sinfo ~= tostring(n) then wrong = wrong + 1 end\n"
           + work
           + "end\n"
             "function ParentCallback(c) return n .. ' ' .. wrong end\n";
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Runs the event loop until `done` holds or the deadline passes.
bool runUntil(const std::function<bool()>& done, int deadlineMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < deadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void stopProducer(injector& producer)
{
    producer.stop([&] { return runUntil([&] { return producer.done(); }); });
}

QString expectCount(long n)
{
    return QStringLiteral("%1 0").arg(n);
}

TEST_F(scriptorRevertiveLoadTest, AMillionChangesLeaveThePanelResponsive)
{
    const quietDebug quiet;
    scriptor* c = running(inOrderScript());
    c->doreg(20, 1, 1, luaRef());

    // A timer of the panel: how late it fires is how long the panel was frozen.
    QElapsedTimer sinceTick;
    qint64 worstLateness = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worstLateness = std::max(worstLateness, sinceTick.elapsed() - tick.interval());
        sinceTick.restart();
    });
    tick.start();
    sinceTick.start();

    const long changes = 1000000;
    injector producer(changes);
    ASSERT_TRUE(runUntil([&] { return producer.done() && send(c, QStringLiteral("return=n")) == expectCount(changes); },
                         300000));
    tick.stop();
    EXPECT_EQ(send(c, QStringLiteral("return=n")), expectCount(changes));
    RecordProperty("worstLatenessMs", int(worstLateness));
    EXPECT_LT(worstLateness, 500) << "the panel froze for " << worstLateness << " ms";
}

TEST_F(scriptorRevertiveLoadTest, AProducerFasterThanTheScriptIsHeldBackAndLosesNothing)
{
    const quietDebug quiet;
    // A little work per change, so that the producer is the faster one.
    scriptor* c = running(inOrderScript("  for i = 1, 200 do x = x + i end\n"));
    c->doreg(20, 1, 1, luaRef());
    const long before = residentBytes();
    ASSERT_GT(before, 0);

    injector producer(0);
    const std::size_t bound = scriptorPrivate::get(c)->revertives.capacity();
    // Half way, when every queue has long been full (and a sanitizer's
    // quarantine of freed memory too).
    long settled = 0;
    long most = 0;
    long mostLate = 0;  // from then on
    long mostBehind = 0;  // injected but not yet in the script
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const long injected = producer.injected();
        const long delivered = send(c, QStringLiteral("return=n")).section(QLatin1Char(' '), 0, 0).toLong();
        mostBehind = std::max(mostBehind, injected - delivered);
        const long now = residentBytes();
        most = std::max(most, now);
        if (settled == 0 && clock.elapsed() >= 15000)
            settled = now;
        if (settled != 0)
            mostLate = std::max(mostLate, now);
    }
    stopProducer(producer);
    ASSERT_TRUE(producer.done());
    const long injected = producer.injected();
    ASSERT_TRUE(runUntil([&] {
        velk_shim_simulation::flush();
        return send(c, QStringLiteral("return=n")) == expectCount(injected);
    }));

    // Every change once, in order.
    EXPECT_EQ(send(c, QStringLiteral("return=n")), expectCount(injected));
    // The producer was held back: never further ahead than the comms client's
    // and the control's queues hold (both of this size; generously).
    EXPECT_GT(injected, long(bound));
    EXPECT_LT(mostBehind, long(4 * bound));
    constexpr long MB = 1024 * 1024;
    ASSERT_GT(settled, 0);
    RecordProperty("changes", int(injected));
    RecordProperty("mostBehind", int(mostBehind));
    RecordProperty("residentMB", int(before / MB));
    RecordProperty("mostResidentMB", int(most / MB));
    RecordProperty("lateGrowthKB", int((mostLate - settled) / 1024));
    EXPECT_LT(mostLate - settled, 64 * MB) << "grew from " << settled / MB << " MB to " << mostLate / MB << " MB";
    EXPECT_LT(most - before, 512 * MB) << "grew from " << before / MB << " MB to " << most / MB << " MB";
}

// The comms thread held by a full hand-over queue, and the producer behind it
// held by the full delivery queue; then the control's thread does one thing.
struct heldCase
{
    enum Afterwards {
        Gone,         // the control is gone
        HearsAll,     // it hears every change injected, in order
        HearsSome,    // what it hears is in order
        HearsNothing  // nothing of the device reaches its script
    };
    const char* name;
    std::function<void(std::unique_ptr<scriptor>&)> act;
    Afterwards afterwards;
};

void PrintTo(const heldCase& c, std::ostream* out)
{
    *out << c.name;
}

class scriptorHeldCommsTest : public scriptorRevertiveLoadTest,
                              public ::testing::WithParamInterface<heldCase>
{
};

TEST_P(scriptorHeldCommsTest, TheControlsThreadNeverWaitsForAHeldCommsThread)
{
    const quietDebug quiet;
    write(QStringLiteral("s.lua"), inOrderScript());
    auto control = std::make_unique<scriptor>(nullptr, "held", Qt::WindowFlags());
    send(control.get(), QStringLiteral("path=") + dir());
    send(control.get(), QStringLiteral("scriptname=s"));
    control->doreg(20, 1, 1, luaRef());

    // No event loop runs: the hand-over queue fills up and holds the comms thread.
    injector producer(0);
    {
        const revertiveQueue& queue = scriptorPrivate::get(control.get())->revertives;
        QElapsedTimer clock;
        clock.start();
        while (queue.size() < queue.capacity() && clock.elapsed() < 60000)
            std::this_thread::yield();
        ASSERT_EQ(queue.size(), queue.capacity());
    }

    GetParam().act(control);

    stopProducer(producer);
    ASSERT_TRUE(producer.done());
    const long injected = producer.injected();
    velk_shim_simulation::flush();
    if (control) {
        scriptor* c = control.get();
        const revertiveQueue& queue = scriptorPrivate::get(c)->revertives;
        ASSERT_TRUE(runUntil([&] {
            velk_shim_simulation::flush();
            QCoreApplication::sendPostedEvents();
            return queue.isEmpty();
        }));
        switch (GetParam().afterwards) {
        case heldCase::HearsAll:
            EXPECT_EQ(send(c, QStringLiteral("return=n")), expectCount(injected));
            break;
        case heldCase::HearsSome:
            EXPECT_TRUE(send(c, QStringLiteral("return=n")).endsWith(QLatin1String(" 0")));
            break;
        case heldCase::HearsNothing:
            EXPECT_EQ(send(c, QStringLiteral("return=n")), expectCount(0));
            break;
        case heldCase::Gone:
            ADD_FAILURE() << "the control should be gone";
        }
    }
    // The comms client goes on: a control made afterwards hears new changes.
    scriptor* next = running(deviceRecorder, "next");
    next->doreg(20, 1, 1, luaRef());
    velk_shim_simulation::injectInfo(20, 1, "after");
    EXPECT_EQ(take(next), QStringLiteral("R:INFODRIVER 20 1 0 [after] 0"));
}

INSTANTIATE_TEST_SUITE_P(
    whileHeld, scriptorHeldCommsTest,
    ::testing::Values(
        heldCase{"destroyingTheControl", [](std::unique_ptr<scriptor>& c) { c.reset(); }, heldCase::Gone},
        heldCase{"flushing", [](std::unique_ptr<scriptor>&) { velk_shim_simulation::flush(); }, heldCase::HearsAll},
        heldCase{"resetting", [](std::unique_ptr<scriptor>&) { velk_shim_simulation::reset(); }, heldCase::HearsSome},
        heldCase{"unregisteringItsDevice", [](std::unique_ptr<scriptor>& c) { c->unreg(20); },
                 heldCase::HearsNothing},
        heldCase{"sendingCommands",
                 [](std::unique_ptr<scriptor>& c) {
                     for (int i = 0; i < 3000; ++i)
                         c->RC(10, 3, 1, luaRef(), luaRef());
                 },
                 heldCase::HearsAll}),
    [](const ::testing::TestParamInfo<heldCase>& info) { return std::string(info.param.name); });

}
