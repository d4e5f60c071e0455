#pragma once
// The comms thread: holds the registrations and delivers queued changes to
// them, one at a time, strictly in the order they were posted.

#include "velk_shim_change.h"
#include "velk_shim_registrations.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class velk_shim_delivery
{
public:
    velk_shim_delivery() = default;
    ~velk_shim_delivery() { stop(); }
    velk_shim_delivery(const velk_shim_delivery&) = delete;
    velk_shim_delivery& operator=(const velk_shim_delivery&) = delete;

    // Queues a change; the thread starts with the first one.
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

private:
    bool onCommsThread() const { return std::this_thread::get_id() == m_threadId; }
    void enqueue(velk_shim_change&& change);
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;      // the thread: work or stop
    std::condition_variable m_progress;  // flush, unreg, reset: a call or a change finished
    std::deque<velk_shim_change> m_queue;
    velk_shim_registrations m_registrations;
    uint64_t m_sequence = 0;  // orders registrations and changes alike
    bool m_inFlight = false;
    uint64_t m_inFlightSequence = 0;
    IccClientCallback* m_calling = nullptr;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};
