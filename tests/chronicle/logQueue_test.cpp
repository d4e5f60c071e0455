// The log queues and their one worker, without a log control: batches, the
// last flag, null reports, a queue that goes while it is being fired, and a
// queue that holds no more than its capacity.
#include "logQueue.h"
#include "logQueueWorker.h"
#include "velk_debugCapture.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// Collects what a queue's callback is given. A call adds one entry to lasts, owners and sizes, so
// the same index in these three describes the same batch, while values grows by the batch's size.
struct fired
{
    std::mutex lock;
    std::vector<std::string> values; // every report, in the order fired
    std::vector<bool> lasts;         // one per batch
    std::vector<int> owners;         // one per batch
    std::vector<size_t> sizes;       // one per batch
    int wentPast = 0;

    // The returned function captures this, so the object must stay alive and in place for as long
    // as a queue can still call it.
    logQueue::callbackFunction callback()
    {
        return [this](logReportBatch batch, bool last, int ownerId) {
            std::lock_guard<std::mutex> guard(lock);
            // Copies the strings, because the batch is a by-value parameter and goes with the end
            // of the call. That end is also what frees the queue to get its next batch.
            for (const auto& report : batch.reports)
                values.push_back(report->value);
            lasts.push_back(last);
            owners.push_back(ownerId);
            sizes.push_back(batch.reports.size());
            // Summed over the calls, since the count may come with whichever batch goes next.
            wentPast += batch.wentPast;
        };
    }
    // Takes the callback's lock, so it sees whole batches: once a number of values is reached, the
    // lasts, owners and sizes of that batch are in as well.
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values.size();
    }
};

// Device and index are fixed, so the tests tell reports apart by value alone.
std::unique_ptr<velk_queued_revertive> report(const std::string& value)
{
    auto r = std::make_unique<velk_queued_revertive>();
    r->device = 30;
    r->index = 1;
    r->value = value;
    return r;
}

int linesStartingWith(const velk_debugCapture& debug, const QString& prefix)
{
    int count = 0;
    for (const QString& line : debug.lines())
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

TEST(logQueueTest, ReportsAreFiredInOrderAndEachBatchEndsWithLast)
{
    velk_debugCapture debug;
    // Lives outside the block of the queue, so the checks below the block run after the queue's
    // destructor has returned and can read the vectors without the lock.
    fired got;
    {
        logQueue queue(7);
        EXPECT_TRUE(debug.contains("LQT - log queue constructor called\n"));
        EXPECT_TRUE(debug.contains("LQT - Thread started from a queue ok\n"));
        queue.setCallback(got.callback());
        for (int i = 0; i < 12; ++i)
            queue.add(report("r" + std::to_string(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 12; }, 20000));
        // The twelfth report is counted inside the callback, possibly before the worker has
        // written its closing line, so that line gets a wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("LQT - All revertives fired.\n"); }, 20000));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got.values[size_t(i)], "r" + std::to_string(i));
    EXPECT_TRUE(got.lasts.back());
    // How the twelve reports split into transfers depends on timing, so the expected number of
    // last flags is read from the debug lines and not fixed here.
    const int batches = linesStartingWith(debug, "LQT - Transferred ");
    EXPECT_EQ(int(std::count(got.lasts.begin(), got.lasts.end(), true)), batches) << "one last per batch";
    for (int owner : got.owners)
        EXPECT_EQ(owner, 7);
    EXPECT_TRUE(debug.contains("LQT - log queue destructor finished\n"));
    EXPECT_FALSE(logQueueWorker::exists());
}

TEST(logQueueTest, ANullReportIsDropped)
{
    velk_debugCapture debug;
    fired got;
    logQueue queue(1);
    queue.setCallback(got.callback());
    queue.add(nullptr);
    // Reports keep their order, so the arrival of this one shows that the null before it was
    // passed over. Had the null reached the callback, report->value would have dereferenced it.
    queue.add(report("after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
    EXPECT_TRUE(debug.contains("LQT - Got a NULL ref\n"));
    EXPECT_EQ(got.values.front(), "after");
}

TEST(logQueueTest, QueuesAreServedInTheirOrderAndNumbered)
{
    fired first, second;
    logQueue a(1), b(2);
    EXPECT_LT(a.queueNumber(), b.queueNumber());
    a.setCallback(first.callback());
    b.setCallback(second.callback());
    // Added against the order of construction: each report must still reach the callback and the
    // owner id of its own queue.
    b.add(report("b"));
    a.add(report("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.count() == 1 && second.count() == 1; }, 20000));
    EXPECT_EQ(first.owners.front(), 1);
    EXPECT_EQ(second.owners.front(), 2);
}

TEST(logQueueTest, AQueueDestroyedWhileItIsFiredIsNeverFiredAgain)
{
    // These three are declared before the queues and so outlive them, as the callback holds them
    // by reference. They are atomic because the worker and the test both use them.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> firedAfter{false};
    std::atomic<int> count{0};
    logQueue keeper(1); // keeps the worker alive across the destruction
    auto doomed = std::make_unique<logQueue>(2);
    doomed->setCallback([&](logReportBatch batch, bool, int) {
        if (destroyed.load())
            firedAfter = true;
        count += int(batch.reports.size());
    });
    // Twenty full batches' worth, so that plenty is still waiting when the first few have been
    // counted and the queue is destroyed.
    const int reports = 20 * logQueueWorker::batchLimit;
    for (int i = 0; i < reports; ++i)
        doomed->add(report("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.load() >= 3; }, 20000));
    doomed.reset(); // waits for at most the batch in progress
    // Set after reset() has returned, so a call that sees the flag can't be the batch the
    // destructor waited for.
    destroyed = true;
    // Strictly fewer: what was still waiting goes with the queue and is not fired on the way out.
    EXPECT_LT(count.load(), reports);

    fired got;
    keeper.setCallback(got.callback());
    // Serving the other queue takes the worker through another round, which gives a leftover of
    // the destroyed queue the chance to show in firedAfter.
    keeper.add(report("still served"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
    EXPECT_FALSE(firedAfter.load());
}

// Reports that wait while the queue has no callback are all handed over at
// the next transfer, in batches of the limit, in order.
TEST(logQueueTest, WhatIsQueuedGoesInBatchesUpToTheLimit)
{
    fired got;
    logQueue queue(4);
    // With a limit of L this makes 2L + 10 waiting reports, and the one that wakes the worker
    // brings it to 2L + 11: batches of L, L and 11.
    const int waiting = 2 * logQueueWorker::batchLimit + 10;
    for (int i = 0; i < waiting; ++i)
        queue.add(report("r" + std::to_string(i)));
    queue.setCallback(got.callback());
    queue.add(report("r" + std::to_string(waiting))); // wakes the worker
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == size_t(waiting + 1); }, 20000));
    std::lock_guard<std::mutex> guard(got.lock);
    for (int i = 0; i <= waiting; ++i)
        EXPECT_EQ(got.values[size_t(i)], "r" + std::to_string(i));
    ASSERT_EQ(got.sizes.size(), 3u);
    EXPECT_EQ(got.sizes, std::vector<size_t>({size_t(logQueueWorker::batchLimit), size_t(logQueueWorker::batchLimit),
                                              size_t(waiting + 1 - 2 * logQueueWorker::batchLimit)}));
    // The three batches belong to one transfer, so the flag is set on the third alone.
    EXPECT_EQ(got.lasts, std::vector<bool>({false, false, true}));
    EXPECT_EQ(got.wentPast, 0);
}

// A queue holds its capacity; the oldest reports beyond it are counted, and
// the count goes with the next batch.
TEST(logQueueTest, AFullQueueLetsTheOldestGoAndCountsThem)
{
    const struct
    {
        const char* name;
        int capacity;
        int added;
        // The expected loss is added minus capacity, with a capacity below one taken as one: 36 -
        // 10 = 26, and 5 - 1 = 4 for both 1 and -3.
        int wentPast;
    } cases[] = {
        {"within the capacity", 40, 36, 0},
        {"a storm of three and a half times the capacity", 10, 36, 26},
        {"a capacity of one", 1, 5, 4},
        {"a capacity below one holds one", -3, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fired got;
        logQueue queue(5);
        queue.setCapacity(c.capacity);
        // All but one are added while there is no callback, so nothing leaves the queue by being
        // fired. With capacity 10 and 36 added, r0 to r25 go and r26 to r35 stay.
        for (int i = 0; i < c.added - 1; ++i)
            queue.add(report("r" + std::to_string(i)));
        queue.setCallback(got.callback());
        queue.add(report("r" + std::to_string(c.added - 1)));
        const size_t kept = size_t(c.added - c.wentPast);
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == kept; }, 20000));
        // The wait above ends as soon as the expected number is in; this pause gives a surplus
        // batch time to arrive before the sizes are compared.
        QTest::qWait(50);
        std::lock_guard<std::mutex> guard(got.lock);
        ASSERT_EQ(got.values.size(), kept) << "nothing more";
        for (size_t i = 0; i < kept; ++i)
            EXPECT_EQ(got.values[i], "r" + std::to_string(c.wentPast + int(i))) << "the newest, in order";
        EXPECT_EQ(got.wentPast, c.wentPast);
    }
}

// The worker hands a queue its next batch only once the last one has been
// dealt with (destroyed); meanwhile reports gather in the queue, the comms
// thread does not wait, and other queues are served.
TEST(logQueueTest, TheNextBatchWaitsUntilTheLastIsDealtWith)
{
    std::mutex lock;
    // Declared before the queue, so a batch still held at the end of the test outlives it.
    std::vector<logReportBatch> held;
    std::vector<std::string> values;
    logQueue queue(6);
    queue.setCallback([&](logReportBatch batch, bool, int) {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& r : batch.reports)
            values.push_back(r->value);
        // Moving the batch out of the parameter keeps it alive past the end of the call, and so
        // keeps the queue's next batch back.
        held.push_back(std::move(batch));
    });
    const auto batches = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return held.size();
    };
    queue.add(report("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches() == 1; }, 20000));
    queue.add(report("b"));
    queue.add(report("c"));

    fired other;
    logQueue second(7);
    second.setCallback(other.callback());
    second.add(report("elsewhere"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.count() == 1; }, 20000)) << "another queue is served meanwhile";
    // Checked after the other queue was served: the worker has been round since "b" and "c" were
    // added, and still has not fired them.
    EXPECT_EQ(batches(), 1u) << "the first batch is still on its way";

    {
        std::lock_guard<std::mutex> guard(lock);
        held.clear(); // dealt with
    }
    // The count fell to zero with the clear, so one now means a new batch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches() == 1; }, 20000));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(values, std::vector<std::string>({"a", "b", "c"}));
    EXPECT_EQ(held.front().reports.size(), 2u) << "what gathered came as one batch";
}

} // namespace

// The worker's thread starts with the first report; queues that never get
// one stop with the same lines, and without a thread to join.
TEST(logQueueTest, TheThreadStartsWithTheFirstReport)
{
    // Listed in the order they come when no thread was started; that run is compared line by line.
    const QStringList stopLines = {QStringLiteral("LQT - log queue destructor called\n"),
        QStringLiteral("LQT - log queue thread is stopping\n"), QStringLiteral("LQT - waiting on log queue termination\n"),
        QStringLiteral("LQT - log queue thread is exiting...\n"),
        QStringLiteral("LQT - log queue thread termination complete\n"),
        QStringLiteral("LQT - log queue destructor finished\n")};
    for (const bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "with a report" : "without a report");
        velk_debugCapture debug;
        fired got;
        {
            logQueue queue(3);
            EXPECT_TRUE(debug.contains("LQT - Thread started from a queue ok\n"));
            EXPECT_FALSE(logQueueWorker::threadStarted());
            queue.setCallback(got.callback());
            EXPECT_FALSE(logQueueWorker::threadStarted()) << "a callback alone needs no thread";
            if (reported) {
                queue.add(report("first"));
                EXPECT_TRUE(logQueueWorker::threadStarted());
                ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
                // Without this wait the line could arrive after the clear below and be taken for
                // one of the stop lines.
                ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("LQT - All revertives fired.\n"); }, 20000));
            }
            // Drops the lines of the start and the firing, so that what is left after the block
            // comes from the destructor.
            debug.clear();
        }
        QStringList lines = debug.lines();
        if (reported) {
            // The thread's own line may come before or after the wait's.
            QStringList expected = stopLines;
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(lines, expected);
        } else {
            EXPECT_EQ(lines, stopLines);
        }
        // The worker goes with the last queue, so the second pass of the loop starts with no
        // worker and no thread again.
        EXPECT_FALSE(logQueueWorker::exists());
        EXPECT_FALSE(logQueueWorker::threadStarted());
    }
}
