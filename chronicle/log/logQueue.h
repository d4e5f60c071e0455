#pragma once
// The revertive queue of one log control. The comms thread adds reports; the
// process's one log queue worker moves them from `inbound` to `outbound` and
// fires them in batches through the callback, on the worker's thread.
//
// Room. The queue holds at most `capacity` reports; when a storm brings more
// than the worker can hand over, the oldest go, and are counted: the list
// would have pushed them out for the newer ones anyway (the log database
// has them). The count goes with the next batch. The comms thread never
// waits for room.
//
// Threads. add() runs on the comms thread; construction, setCallback() and
// destruction on the GUI thread; the lists and the callback are the worker's
// and are touched only under its lock. The destructor returns only once the
// worker no longer fires this queue, so the callback never runs after it.

#include "logReportBatch.h"
#include "velk_queued_revertive.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class logQueueWorker;

class logQueue
{
public:
    // Takes the batch; `last` marks the end of a transfer; ownerId is the
    // queue's owner. Runs on the worker's thread.
    using callbackFunction = std::function<void(logReportBatch batch, bool last, int ownerId)>;

    // The most reports a queue holds unless told otherwise.
    static constexpr int defaultCapacity = 2000;

    explicit logQueue(int ownerId);
    ~logQueue();
    logQueue(const logQueue&) = delete;
    logQueue& operator=(const logQueue&) = delete;

    void setCallback(callbackFunction callback);
    // Takes the report (a null one is dropped by the worker) and wakes the worker.
    void add(std::unique_ptr<velk_queued_revertive> report);
    // The most reports held waiting (at least 1); GUI thread.
    void setCapacity(int capacity);

    int ownerId() const { return m_ownerId; }
    int queueNumber() const { return m_queueNumber; }

private:
    friend class logQueueWorker;

    const int m_ownerId;
    int m_queueNumber = -1;
    logQueueWorker* m_worker = nullptr;
    // Under the worker's lock:
    std::deque<std::unique_ptr<velk_queued_revertive>> inbound;
    std::deque<std::unique_ptr<velk_queued_revertive>> outbound;
    callbackFunction m_callback; // empty once destruction has begun
    int m_capacity = defaultCapacity;
    int m_wentPast = 0; // reports let go since the last batch
    // Set while a batch of this queue is on its way to the control.
    std::shared_ptr<std::atomic<bool>> m_inFlight = std::make_shared<std::atomic<bool>>(false);
};
