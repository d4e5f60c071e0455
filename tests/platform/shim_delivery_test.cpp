// The comms thread under load: order, nothing lost, and nothing after unreg.
#include "shimRecorder.h"
#include "velk_shim_delivery.h"
#include "velk_shim_simulation.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class ShimDelivery : public ::testing::Test
{
protected:
    void SetUp() override { velk_shim_simulation::reset(); }
    void TearDown() override { velk_shim_simulation::reset(); }
    velk_dll_client_shim* shim = velk_shim_loader::csiShim();
};

// Keeps changes flowing into devices 10 and 20 from several threads while it lives.
class injectors
{
public:
    explicit injectors(int threads)
    {
        for (int t = 0; t < threads; ++t) {
            m_threads.emplace_back([this, t] {
                for (int n = 0; !m_stop; ++n) {
                    switch (n % 3) {
                    case 0:
                        velk_shim_simulation::injectInfo(20, 1 + t, "load");
                        break;
                    case 1:
                        velk_shim_simulation::injectRouter(10, 1 + (n % 16), 1 + (t % 16));
                        break;
                    default:
                        velk_shim_loader::csiShim()->gpiSwitch(20, 1 + t, n % 2 != 0, false);
                    }
                }
            });
        }
    }
    ~injectors()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

TEST_F(ShimDelivery, ChangesFromSeveralThreadsArriveInOrderAndComplete)
{
    const int threads = 4;
    const int changes = 3000;
    shimRecorder recorder;
    ASSERT_TRUE(shim->reg(&recorder, 20, 1, threads, 0));
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int n = 0; n < changes; ++n) {
                const std::string text = std::to_string(n);
                if (n % 2)
                    velk_shim_simulation::injectInfo(20, t + 1, text.c_str());
                else
                    velk_shim_loader::csiShim()->infoWrite(20, t + 1, text.c_str(), false);
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    velk_shim_simulation::flush();

    std::vector<int> next(threads, 0);
    const QStringList events = recorder.events();
    ASSERT_EQ(events.size(), threads * changes);
    for (const QString& event : events) {
        const QStringList fields = event.split(' ');
        ASSERT_EQ(fields.size(), 4) << event.toStdString();
        const int slot = fields[2].toInt();
        ASSERT_GE(slot, 1);
        ASSERT_LE(slot, threads);
        ASSERT_EQ(fields[3].toInt(), next[slot - 1]) << event.toStdString();
        ++next[slot - 1];
    }
    shim->unreg(&recorder, 0, 0);
}

// Counts calls that arrive after its owner said it is gone, on entry or still
// running on exit; slow enough that unreg often finds a call in progress.
class watchedCallback : public IccClientCallback
{
public:
    void cccInfoRevertive(int, int, const char*) override { call(); }
    void cccRtrRevertive(int, int, int) override { call(); }
    void cccGpiRevertive(int, int, bool) override { call(); }

    std::atomic<bool> gone{false};
    std::atomic<int> calls{0};
    std::atomic<int> late{0};

private:
    void call()
    {
        if (gone)
            ++late;
        ++calls;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (gone)
            ++late;
    }
};

TEST_F(ShimDelivery, NothingArrivesAfterUnregUnderConcurrentInjection)
{
    injectors load(3);
    std::atomic<int> late{0};
    for (int round = 0; round < 200; ++round) {
        auto callback = std::make_unique<watchedCallback>();
        ASSERT_TRUE(shim->reg(callback.get(), 10, 1, 16, 0));
        ASSERT_TRUE(shim->reg(callback.get(), 20, 1, 8, 1));
        while (callback->calls == 0)
            std::this_thread::yield();
        shim->unreg(callback.get(), 0, 0);
        callback->gone = true;
        // Let later changes pass by before the callback is freed.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        late += callback->late;
    }
    EXPECT_EQ(late, 0);
}

// Unregisters itself from inside its own call, after a few calls.
class selfRemovingCallback : public IccClientCallback
{
public:
    explicit selfRemovingCallback(int after) : m_after(after) {}
    void cccInfoRevertive(int, int, const char*) override { call(); }
    void cccRtrRevertive(int, int, int) override { call(); }
    void cccGpiRevertive(int, int, bool) override { call(); }

    std::atomic<bool> removed{false};
    std::atomic<int> late{0};

private:
    void call()
    {
        if (removed) {
            ++late;
            return;
        }
        if (++m_calls == m_after) {
            velk_shim_loader::csiShim()->unreg(this, 0, 0);
            removed = true;
        }
    }
    int m_after;
    int m_calls = 0;
};

TEST_F(ShimDelivery, UnregFromInsideTheCallbackEndsItsCalls)
{
    injectors load(3);
    for (int round = 0; round < 100; ++round) {
        // One registration: a second one could come after the callback removed itself.
        auto callback = std::make_unique<selfRemovingCallback>(1 + round % 5);
        ASSERT_TRUE(shim->reg(callback.get(), 20, 1, 8, 0));
        while (!callback->removed)
            std::this_thread::yield();
        velk_shim_simulation::flush();
        EXPECT_EQ(callback->late, 0) << "round " << round;
    }
}

// Removes another callback's registrations while the same change is on its way to it.
class removingCallback : public IccClientCallback
{
public:
    explicit removingCallback(IccClientCallback* other) : m_other(other) {}
    void cccInfoRevertive(int, int, const char*) override { velk_shim_loader::csiShim()->unreg(m_other, 0, 0); }

private:
    IccClientCallback* m_other;
};

TEST_F(ShimDelivery, UnregInsideAnotherCallbackStopsTheChangeOnItsWay)
{
    shimRecorder second;
    removingCallback first(&second);
    ASSERT_TRUE(shim->reg(&first, 20, 1, 1, 0));
    ASSERT_TRUE(shim->reg(&second, 20, 1, 1, 0));
    shim->infoWrite(20, 1, "x", false);
    shim->infoWrite(20, 1, "y", false);
    velk_shim_simulation::flush();
    EXPECT_EQ(second.events(), QStringList());
    shim->unreg(&first, 0, 0);
}

// Commands issued from inside a callback queue behind what is already on its
// way. The first change holds the comms thread until the test has queued the rest.
class echoingCallback : public shimRecorder
{
public:
    std::promise<void> release;

    void cccInfoRevertive(int device, int index, const char* text) override
    {
        if (std::string(text) == "hold")
            release.get_future().wait();
        shimRecorder::cccInfoRevertive(device, index, text);
    }
    void cccRtrRevertive(int device, int index, int source) override
    {
        shimRecorder::cccRtrRevertive(device, index, source);
        velk_shim_loader::csiShim()->infoWrite(20, index, "echo", false);
        velk_shim_simulation::flush();  // on the comms thread: returns at once
    }
};

TEST_F(ShimDelivery, CommandsFromInsideACallbackFollowInOrder)
{
    echoingCallback callback;
    ASSERT_TRUE(shim->reg(&callback, 10, 1, 2, 0));
    ASSERT_TRUE(shim->reg(&callback, 20, 1, 2, 0));
    shim->infoWrite(20, 2, "hold", false);
    shim->routerCrosspoint(10, 3, 1, "", false);
    shim->infoWrite(20, 2, "after", false);
    callback.release.set_value();
    // The first flush may return before the echo was issued; the second covers it.
    velk_shim_simulation::flush();
    velk_shim_simulation::flush();
    EXPECT_EQ(callback.events(), QStringList({"info 20 2 hold", "router 10 1 3", "info 20 2 after", "info 20 1 echo"}));
    shim->unreg(&callback, 0, 0);
}

// The first change holds the comms thread until a producer on another thread
// has filled the queue and waits for room; then every change of index 1 is
// echoed to index 2 from inside the callback, into the full queue.
class echoIntoAFullQueue : public shimRecorder
{
public:
    std::atomic<long>* injected = nullptr;

    void cccInfoRevertive(int device, int index, const char* text) override
    {
        shimRecorder::cccInfoRevertive(device, index, text);
        if (index != 1)
            return;
        if (std::string(text) == "1") {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (*injected < long(velk_shim_delivery::capacity) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        velk_shim_loader::csiShim()->infoWrite(20, 2, text, false);
    }
};

TEST_F(ShimDelivery, TheCommsThreadPostsIntoAFullQueueWithoutWaitingForItself)
{
    const long changes = 3 * long(velk_shim_delivery::capacity);
    std::atomic<long> injected{0};
    echoIntoAFullQueue callback;
    callback.injected = &injected;
    ASSERT_TRUE(shim->reg(&callback, 20, 1, 2, 0));
    std::thread producer([&] {
        for (long n = 1; n <= changes; ++n) {
            velk_shim_simulation::injectInfo(20, 1, std::to_string(n).c_str());
            injected = n;
        }
    });
    producer.join();
    velk_shim_simulation::flush();
    velk_shim_simulation::flush();

    // Each change of index 1 in order, and its echo after it.
    const QStringList events = callback.events();
    ASSERT_EQ(events.size(), 2 * changes);
    long nextInjected = 1;
    long nextEcho = 1;
    for (const QString& event : events) {
        if (event.startsWith(QLatin1String("info 20 1 ")))
            ASSERT_EQ(event, QStringLiteral("info 20 1 %1").arg(nextInjected++));
        else
            ASSERT_EQ(event, QStringLiteral("info 20 2 %1").arg(nextEcho++));
        ASSERT_LE(nextEcho, nextInjected);
    }
    shim->unreg(&callback, 0, 0);
}

}  // namespace
