#pragma once
// The comms thread: holds the registrations and delivers queued changes to
// them, one at a time, strictly in the order they were posted.
//
// Threads and locks: one lock, m_lock, guards the queue and the
// registrations; it is never held while a callback runs. The queue is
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

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
    bool onCommsThread() const { return std::this_thread::get_id() == m_threadId; }
    bool mayWait() const;
    void enqueue(velk_shim_change&& change);
    void wakeThread();
    void progressed();
    void run();

    velk_shim_lock m_lock;
    std::condition_variable_any m_wake;      // the thread: work or stop
    std::condition_variable_any m_progress;  // unreg, reset: a call or a change finished
    std::condition_variable_any m_flushed;   // flush: the change at m_flushTarget is through
    std::condition_variable_any m_room;      // producers: the queue has room again
    std::deque<velk_shim_change> m_queue;
    std::atomic<std::size_t> m_queued{0};  // m_queue's size, for a look without the lock
    velk_shim_registrations m_registrations;
    std::vector<IccClientCallback*> m_recipients;  // the comms thread's, reused for every change
    uint64_t m_sequence = 0;  // orders registrations and changes alike
    bool m_inFlight = false;
    uint64_t m_inFlightSequence = 0;
    IccClientCallback* m_calling = nullptr;
    bool m_stopping = false;
    bool m_idle = false;          // the thread waits for work
    int m_progressWaiters = 0;
    uint64_t m_flushTarget = UINT64_MAX;  // the earliest change a flush waits for
    int m_roomWaiters = 0;
    std::thread m_thread;
    std::thread::id m_threadId;
};
