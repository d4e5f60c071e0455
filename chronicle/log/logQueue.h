#pragma once
// The revertive queue of one log control. The comms thread adds reports; the
// process's one log queue worker moves them from `inbound` to `outbound` and
// fires them one by one through the callback, on the worker's thread.
//
// Threads. add() runs on the comms thread; construction, setCallback() and
// destruction on the GUI thread; the lists and the callback are the worker's
// and are touched only under its lock. The destructor returns only once the
// worker no longer fires this queue, so the callback never runs after it.

#include "velk_queued_revertive.h"

#include <deque>
#include <functional>
#include <memory>

class logQueueWorker;

class logQueue
{
public:
    // Takes the report; `last` marks the end of a batch; ownerId is the
    // queue's owner. Runs on the worker's thread.
    using callbackFunction =
        std::function<void(std::unique_ptr<velk_queued_revertive> report, bool last, int ownerId)>;

    explicit logQueue(int ownerId);
    ~logQueue();
    logQueue(const logQueue&) = delete;
    logQueue& operator=(const logQueue&) = delete;

    void setCallback(callbackFunction callback);
    // Takes the report (a null one is dropped by the worker) and wakes the worker.
    void add(std::unique_ptr<velk_queued_revertive> report);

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
};
