#pragma once
// The comms thread: holds the registrations and delivers queued changes to
// them, one at a time, strictly in the order they were posted.
//
// Threads and locks: one lock, m_lock, guards the queue and the
// registrations; it is never held while a callback runs. The comms thread
// takes the changes in batches, each under one lock with the recipients of
// each change, and delivers a batch without the lock while no registration
// has gone meanwhile (m_watch.revision); after one has, it looks again under the
// lock before every call. A batch counts as queued until its changes have
// gone to their callbacks, and as being delivered until its end. The queue is
// bounded by back-pressure, not by dropping: a producer calls waitForRoom()
// before it takes any lock of its own, and waits there while `capacity`
// changes are queued. Two kinds of thread never wait: the comms thread (a
// callback posting a command) and the application's thread (the controls'
// thread, which takes changes from queues of its own and so may be what the
// comms thread waits for). They go over the bound, paced by themselves.
// flush, reset, stop and unreg of device 0 tell callbacks that hold the comms
// thread to let it go (velk_shim_loader::commsAwaited), so that waiting for
// the comms thread never waits for the waiter.

#include "velk_shim_change.h"
#include "velk_shim_lock.h"
#include "velk_shim_registrations.h"
#include "velk_ringQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class velk_shim_delivery
{
public:
    // Changes queued before a producer waits for room.
    static constexpr std::size_t capacity = 1024;

    velk_shim_delivery() = default;
    ~velk_shim_delivery() { stop(); }
    velk_shim_delivery(const velk_shim_delivery&) = delete;
    velk_shim_delivery& operator=(const velk_shim_delivery&) = delete;

    // Waits while the queue is full, unless the caller is a thread that never
    // waits. Call it holding no lock that the comms thread or a callback may need.
    void waitForRoom();
    // Queues a change; the thread starts with the first one. Never waits.
    void post(velk_shim_change change);
    // Queues make(index) for each index of first..last that someone is registered for.
    void postRegistered(int device, int first, int last, const std::function<velk_shim_change(int)>& make);

    void reg(IccClientCallback* callback, int device, int first, int last);
    // device 0 also waits until no call into the callback is in progress
    // (unless called on the comms thread, where that call is the caller).
    void unreg(IccClientCallback* callback, int device);

    // Returns once everything posted so far has been delivered.
    void flush();
    // Drops queued changes and every registration; waits for a delivery in progress.
    void reset();
    // Ends the thread after the call in progress; nothing is delivered afterwards.
    void stop();

    std::size_t queued();

    // While it lives, callbacks that hold the comms thread let it go: for
    // whoever waits on something that needs the comms thread to move on.
    // Made before taking any lock.
    class waitingForComms
    {
    public:
        waitingForComms();
        ~waitingForComms();
        waitingForComms(const waitingForComms&) = delete;
        waitingForComms& operator=(const waitingForComms&) = delete;
    };

private:
    // The comms thread's batch: the changes taken in one go, and the
    // recipients of each (recipients[first .. first + count)).
    struct heldChange
    {
        velk_shim_change change;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    bool onCommsThread() const { return std::this_thread::get_id() == m_threadId; }
    bool mayWait() const;
    std::size_t pending() const;
    void enqueue(velk_shim_change&& change);
    void wakeThread();
    void progressed();
    void removed();
    void takeBatch();
    bool stillFor(IccClientCallback* callback, const velk_shim_change& change, bool check);
    void deliver(const velk_shim_change& change, IccClientCallback* callback);
    void endBatch();
    void run();

    velk_shim_lock m_lock;
    std::condition_variable_any m_wake;      // the thread: work or stop
    std::condition_variable_any m_progress;  // unreg, reset: a call or a change finished
    std::condition_variable_any m_flushed;   // flush: the change at m_flushTarget is through
    std::condition_variable_any m_room;      // producers: the queue has room again
    velk_ringQueue<velk_shim_change> m_queue{capacity};
    // pending() for a look without the lock, never below it: while a batch is
    // delivered, with all of the batch.
    std::atomic<std::size_t> m_queued{0};
    velk_shim_registrations m_registrations;
    uint64_t m_sequence = 0;  // orders registrations and changes alike
    // The comms thread's batch, reused; m_held of it count as queued, less
    // m_call.batchDone, those taken to their callbacks so far.
    std::vector<heldChange> m_batch;
    std::vector<IccClientCallback*> m_batchRecipients;
    std::vector<IccClientCallback*> m_recipients;  // one change's, while a batch is taken
    std::size_t m_held = 0;
    bool m_inFlight = false;  // a batch is being delivered
    uint64_t m_inFlightSequence = 0;  // the first change of that batch
    bool m_stopping = false;
    bool m_idle = false;          // the thread waits for work
    // What the comms thread writes for every change, and what it reads then,
    // each on a cache line of its own, away from what a producer writes.
    struct alignas(64) callProgress
    {
        std::atomic<std::size_t> batchDone{0};
        std::atomic<IccClientCallback*> calling{nullptr};
    };
    struct alignas(64) callWatch
    {
        // Counts what may take a recipient of the batch away (a removal, a
        // reset, the stop); the batch is delivered without the lock while it stays.
        std::atomic<uint64_t> revision{0};
        std::atomic<int> progressWaiters{0};
    };
    callProgress m_call;
    callWatch m_watch;
    uint64_t m_flushTarget = UINT64_MAX;  // the earliest change a flush waits for
    int m_roomWaiters = 0;
    std::thread m_thread;
    std::thread::id m_threadId;
};
