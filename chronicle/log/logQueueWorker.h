#pragma once
// The one log queue worker of the process: it exists while any log queue
// exists and hands queued log driver reports to their controls, every report
// queued at that moment in one batch (up to `batchLimit`, which keeps one
// batch's work on the GUI thread short), 10 ms apart and never before the
// control has dealt with the queue's previous batch, so that a burst never
// floods the GUI thread and what waits stays in the bounded queue.
//
// Threads. One worker thread; the GUI thread creates and deletes queues (and
// with them the worker); the comms thread adds reports. `m_lock` guards the
// queue map, every queue's lists and callback, and `m_firing`; it is held
// only for such short list operations, never while a callback runs or while
// the worker pauses. leave() waits until the worker no longer fires the
// queue, which is at most one callback and one pause: the worker checks
// between reports whether the queue is going away. The thread starts with
// the first report, under `m_lock`; once stopping, none starts. The thread's
// end is marked for the thread checks, which stop() takes over once wait()
// saw it (velk_threadCheck.h).

#include "logQueue.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class logQueueWorker
{
public:
    // GUI thread. Enters the queue into the map under the next number,
    // creating the worker when there is none; returns the worker.
    static logQueueWorker* enter(logQueue* queue, int* queueNumber);
    // GUI thread. Clears the queue's callback, removes it from the map and
    // waits until the worker no longer fires it; stops and deletes the worker
    // when this was the last queue.
    static void leave(logQueueWorker* worker, logQueue* queue);
    // Whether a worker exists (tests).
    static bool exists();
    // Whether the worker's thread runs: from the first report on (tests).
    static bool threadStarted();

    // The most reports of one batch.
    static constexpr int batchLimit = 200;

    void setCallback(logQueue* queue, logQueue::callbackFunction callback);
    void setCapacity(logQueue* queue, int capacity);
    // Comms thread: appends to the queue's inbound list, letting the oldest
    // report go when the queue is full, and wakes the worker.
    void add(logQueue* queue, std::unique_ptr<velk_queued_revertive> report);

    // One line "LQT - <message>" on the debugger output; printf-style.
    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    logQueueWorker();
    ~logQueueWorker();

    // false when the thread did not end in time (the worker must then live on).
    bool stop();
    void run();
    // Transfers the queue's reports and fires them in batches; *previousFired
    // says whether the queue served before fired anything, and is updated.
    // False when the queue's control has yet to take a batch: the rest waits.
    bool serve(logQueue* queue, bool* previousFired);
    // Sleeps 10 ms unless the worker stops or the queue goes away meanwhile;
    // false when the batch just fired is still on its way.
    bool pause(logQueue* queue);

    std::map<int, logQueue*> m_queues;
    int m_nextQueueNumber = 0;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_running{false};

    std::mutex m_lock;
    std::condition_variable m_wake;   // a new report, or stop
    std::condition_variable m_paused; // stop, or a queue going away, during a pause
    std::condition_variable m_idle;   // the worker let go of `m_firing`
    bool m_wakePending = false;       // a report came while the worker was busy
    logQueue* m_firing = nullptr;     // the queue being served
};
