// The log queues and their one worker, without a log control: batches, the
// last flag, null reports and a queue that goes while it is being fired.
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

// Collects what a queue hands to its callback. Entry i of the three vectors belongs to the same
// report, so they are filled together under the lock: the callback runs on the worker's thread
// while the test polls from its own.
struct fired
{
    std::mutex lock;
    std::vector<std::string> values;
    std::vector<bool> lasts;
    std::vector<int> owners;

    // The returned function holds a pointer to this object, so the object has to outlive any
    // firing by the queue that uses it.
    logQueue::callbackFunction callback()
    {
        return [this](std::unique_ptr<velk_queued_revertive> report, bool last, int ownerId) {
            std::lock_guard<std::mutex> guard(lock);
            values.push_back(report->value);
            lasts.push_back(last);
            owners.push_back(ownerId);
        };
    }
    // Takes the lock, so it can be polled while reports are still arriving.
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values.size();
    }
};

// Device and index are the same for all reports; the value alone tells one from another.
std::unique_ptr<velk_queued_revertive> report(const std::string& value)
{
    auto r = std::make_unique<velk_queued_revertive>();
    r->device = 30;
    r->index = 1;
    r->value = value;
    return r;
}

// Matches by prefix because the rest of such a line can vary from batch to batch.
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
    fired got;
    {
        logQueue queue(7);
        EXPECT_TRUE(debug.contains("LQT - log queue constructor called\n"));
        EXPECT_TRUE(debug.contains("LQT - Thread started from a queue ok\n"));
        queue.setCallback(got.callback());
        for (int i = 0; i < 12; ++i)
            queue.add(report("r" + std::to_string(i)));
        // The callback has counted the twelfth report before the worker logs that the batch is
        // done, so that line needs its own wait before the queue goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 12; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("LQT - All revertives fired.\n"); }, 20000));
    }
    // The queue was destroyed at the end of the block above, so nothing appends to the vectors now
    // and they can be read without the lock.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got.values[size_t(i)], "r" + std::to_string(i));
    EXPECT_TRUE(got.lasts.back());
    // How twelve reports split into batches depends on timing, so the number is taken from the
    // log. If they went as 5 and 7, there would be two "Transferred" lines and two true flags.
    const int batches = linesStartingWith(debug, "LQT - Transferred ");
    EXPECT_EQ(int(std::count(got.lasts.begin(), got.lasts.end(), true)), batches) << "one last per batch";
    for (int owner : got.owners)
        EXPECT_EQ(owner, 7);
    EXPECT_TRUE(debug.contains("LQT - log queue destructor finished\n"));
    // The worker is shared by the queues and goes with the last of them.
    EXPECT_FALSE(logQueueWorker::exists());
}

TEST(logQueueTest, ANullReportIsDropped)
{
    velk_debugCapture debug;
    fired got;
    logQueue queue(1);
    queue.setCallback(got.callback());
    // The null is followed by a real report, which shows that the queue goes on after dropping it.
    // The wait is for a count of 1, so the null must not reach the callback.
    queue.add(nullptr);
    queue.add(report("after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
    EXPECT_TRUE(debug.contains("LQT - Got a NULL ref\n"));
    EXPECT_EQ(got.values.front(), "after");
}

TEST(logQueueTest, QueuesAreServedInTheirOrderAndNumbered)
{
    fired first, second;
    // Queue numbers rise in the order of construction, so a gets the lower one.
    logQueue a(1), b(2);
    EXPECT_LT(a.queueNumber(), b.queueNumber());
    a.setCallback(first.callback());
    b.setCallback(second.callback());
    // The reports are added in the opposite order to the queues' numbers. Whichever goes first,
    // each must reach its own queue's callback with that queue's owner id.
    b.add(report("b"));
    a.add(report("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.count() == 1 && second.count() == 1; }, 20000));
    EXPECT_EQ(first.owners.front(), 1);
    EXPECT_EQ(second.owners.front(), 2);
}

TEST(logQueueTest, AQueueDestroyedWhileItIsFiredIsNeverFiredAgain)
{
    // Written and read on both the worker's thread and the test's, hence atomic. They are declared
    // before the queues so that they outlive the callback that refers to them.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> firedAfter{false};
    std::atomic<int> count{0};
    logQueue keeper(1); // keeps the worker alive across the destruction
    auto doomed = std::make_unique<logQueue>(2);
    doomed->setCallback([&](std::unique_ptr<velk_queued_revertive>, bool, int) {
        if (destroyed.load())
            firedAfter = true;
        ++count;
    });
    // Far more reports than the few awaited below, so that plenty are still waiting when the queue
    // is destroyed.
    for (int i = 0; i < 500; ++i)
        doomed->add(report("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.load() >= 3; }, 20000));
    doomed.reset(); // waits for at most the report in progress
    // Set after reset() has returned, so a callback that sees it true was called after the
    // destruction had ended.
    destroyed = true;
    // Reports left at destruction are dropped; the destructor does not deliver the remainder
    // first.
    EXPECT_LT(count.load(), 500);

    fired got;
    keeper.setCallback(got.callback());
    // Gives the worker something to do after the destruction. Its arrival shows that the thread
    // survived losing a queue, and leaves time for a stray call to the destroyed one to show up
    // before the flag is read.
    keeper.add(report("still served"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
    EXPECT_FALSE(firedAfter.load());
}

} // namespace

// The worker's thread starts with the first report; queues that never get
// one stop with the same lines, and without a thread to join.
TEST(logQueueTest, TheThreadStartsWithTheFirstReport)
{
    // The lines in the order in which a queue without a thread writes them. They are the same in
    // both cases, so the log does not tell whether there was a thread to stop.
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
            // The line about the started thread is logged by the constructor, although
            // threadStarted() is still false at that point.
            EXPECT_TRUE(debug.contains("LQT - Thread started from a queue ok\n"));
            EXPECT_FALSE(logQueueWorker::threadStarted());
            queue.setCallback(got.callback());
            EXPECT_FALSE(logQueueWorker::threadStarted()) << "a callback alone needs no thread";
            if (reported) {
                queue.add(report("first"));
                EXPECT_TRUE(logQueueWorker::threadStarted());
                ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 20000));
                // Without this wait the line could be logged after clear() below and turn up among
                // the stop lines.
                ASSERT_TRUE(QTest::qWaitFor([&] { return debug.contains("LQT - All revertives fired.\n"); }, 20000));
            }
            // Drops the lines of construction and firing, so that what remains was written by the
            // destructor and the ending thread.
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
            // With no thread there is one writer, so the exact order can be required.
            EXPECT_EQ(lines, stopLines);
        }
        EXPECT_FALSE(logQueueWorker::exists());
        EXPECT_FALSE(logQueueWorker::threadStarted());
    }
}
