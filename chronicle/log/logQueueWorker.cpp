#include "logQueueWorker.h"

#include "velk_system.h"
#include "velk_threadCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace {
// Created and deleted on the GUI thread only, with the first and last queue.
logQueueWorker* worker = nullptr;

const std::chrono::milliseconds firePause(10);
const std::chrono::milliseconds idleWait(10000);
// How often a queue whose batch is still on its way is looked at again.
const std::chrono::milliseconds gateLook(1);
const unsigned long stopWaitMs = 5000;
}

void logQueueWorker::debug(const char* format, ...)
{
    // 505 bytes hold 504 characters and their terminator; with 6 for the prefix, 1 for the line
    // end and 1 for the terminator the line just fills its 512. Longer messages are cut.
    char message[512 - 7]; // room for the prefix and the line end
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    char line[512];
    std::snprintf(line, sizeof line, "%s%s\n", "LQT - ", message);
    velk_outputDebugString(line);
}

logQueueWorker* logQueueWorker::enter(logQueue* queue, int* queueNumber)
{
    if (!worker)
        worker = new logQueueWorker;
    std::lock_guard<std::mutex> guard(worker->m_lock);
    *queueNumber = worker->m_nextQueueNumber++;
    worker->m_queues[*queueNumber] = queue;
    return worker;
}

void logQueueWorker::leave(logQueueWorker* self, logQueue* queue)
{
    if (!self)
        return;
    bool empty;
    {
        std::unique_lock<std::mutex> guard(self->m_lock);
        // Cleared first, as serve() and pause() both test it: an empty callback ends the batch and
        // cuts the pause short.
        queue->m_callback = nullptr;
        self->m_queues.erase(queue->m_queueNumber);
        self->m_paused.notify_all();
        // The wait gives up the lock meanwhile, which run() needs to reset m_firing.
        self->m_idle.wait(guard, [self, queue] { return self->m_firing != queue; });
        empty = self->m_queues.empty();
    }
    if (!empty)
        return;
    // Forgotten before stopping, so the next enter() makes a fresh worker even if this one does
    // not end in time.
    if (worker == self)
        worker = nullptr;
    if (self->stop())
        delete self;
}

bool logQueueWorker::exists()
{
    return worker != nullptr;
}

logQueueWorker::logQueueWorker()
{
    // The thread itself starts with the first report: a panel that quits
    // before any report came neither starts nor joins it.
    m_running.store(true);
    debug("Thread started from a queue ok");
}

bool logQueueWorker::threadStarted()
{
    if (!worker)
        return false;
    std::lock_guard<std::mutex> guard(worker->m_lock);
    return worker->m_thread != nullptr;
}

logQueueWorker::~logQueueWorker() = default;

bool logQueueWorker::stop()
{
    debug("log queue thread is stopping");
    bool started;
    {
        // No thread starts after this: add() checks m_running under the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running.store(false);
        started = m_thread != nullptr;
    }
    m_wake.notify_all();
    m_paused.notify_all();
    debug("waiting on log queue termination");
    bool ended = true;
    if (started) {
        ended = m_thread->wait(stopWaitMs);
        if (ended)
            velk_takeOver(this);
    } else {
        debug("log queue thread is exiting...");
    }
    debug("log queue thread termination complete");
    if (!ended) {
        // The thread still uses this object: it may never be freed.
        (void)m_thread.release();
    }
    return ended;
}

void logQueueWorker::setCallback(logQueue* queue, logQueue::callbackFunction callback)
{
    std::lock_guard<std::mutex> guard(m_lock);
    queue->m_callback = std::move(callback);
}

void logQueueWorker::setCapacity(logQueue* queue, int capacity)
{
    std::deque<std::unique_ptr<velk_queued_revertive>> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    queue->m_capacity = std::max(1, capacity);
    while (int(queue->inbound.size() + queue->outbound.size()) > queue->m_capacity) {
        auto& from = queue->outbound.empty() ? queue->inbound : queue->outbound;
        if (from.front())
            ++queue->m_wentPast;
        dropped.push_back(std::move(from.front()));
        from.pop_front();
    }
}

void logQueueWorker::add(logQueue* queue, std::unique_ptr<velk_queued_revertive> report)
{
    std::unique_ptr<velk_queued_revertive> dropped; // freed after the lock
    {
        std::lock_guard<std::mutex> guard(m_lock);
        queue->inbound.push_back(std::move(report));
        if (int(queue->inbound.size() + queue->outbound.size()) > queue->m_capacity) {
            // The oldest waiting report: the newer ones behind it fill the list.
            auto& from = queue->outbound.empty() ? queue->inbound : queue->outbound;
            dropped = std::move(from.front());
            from.pop_front();
            if (dropped)
                ++queue->m_wentPast;
        }
        m_wakePending = true;
        if (!m_thread && m_running.load()) {
            m_thread.reset(QThread::create([this] { run(); }));
            m_thread->start();
        }
    }
    m_wake.notify_one();
}

void logQueueWorker::run()
{
    bool previousFired = false;
    while (m_running.load()) {
        // Ascending queue numbers; a queue entered or removed meanwhile is
        // seen or skipped at its place.
        int after = -1;
        bool held = false; // a queue waits for its control to take its batch
        while (m_running.load()) {
            logQueue* queue = nullptr;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                const auto next = m_queues.upper_bound(after);
                if (next == m_queues.end())
                    break;
                after = next->first;
                queue = next->second;
                m_firing = queue;
            }
            if (!serve(queue, &previousFired))
                held = true;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_firing = nullptr;
            }
            m_idle.notify_all();
        }
        // A report that came while the worker was busy is served at once.
        std::unique_lock<std::mutex> guard(m_lock);
        if (held) // looked at again soon, whatever comes meanwhile
            m_wake.wait_for(guard, gateLook, [this] { return !m_running.load(); });
        else
            m_wake.wait_for(guard, idleWait, [this] { return m_wakePending || !m_running.load(); });
        m_wakePending = false;
    }
    debug("log queue thread is exiting...");
    velk_handOver(this);
}

bool logQueueWorker::serve(logQueue* queue, bool* previousFired)
{
    int count = 0;
    int nullReports = 0;
    logQueue::callbackFunction callback;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (queue->m_inFlight->load())
            return false; // its control has not taken the last batch yet
        for (auto& report : queue->inbound) {
            if (report)
                queue->outbound.push_back(std::move(report));
            else
                ++nullReports;
        }
        queue->inbound.clear();
        count = int(queue->outbound.size());
        callback = queue->m_callback;
    }
    for (int i = 0; i < nullReports; ++i)
        debug("Got a NULL ref");

    if (count == 0) {
        if (*previousFired)
            debug("All revertives fired.");
        *previousFired = false;
        return true;
    }
    debug("Transferred %d revertives for queue #%d", count, queue->m_queueNumber);
    *previousFired = false;
    if (!callback)
        return true;

    for (int fired = 0; fired < count && m_running.load();) {
        logReportBatch::reportList reports;
        int wentPast = 0;
        bool more = false;
        const char* problem = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!queue->m_callback)
                return true; // the queue is going away; its destructor drops the rest
            if (queue->outbound.empty() && fired > 0)
                return true; // a storm let the rest go; newer ones come with the next transfer
            if (queue->outbound.empty())
                problem = "GetNextRevertive(): List count zero";
            while (!queue->outbound.empty() && int(reports.size()) < batchLimit
                   && fired + int(reports.size()) < count) {
                if (!queue->outbound.front()) {
                    problem = "GetNextRevertive(): NULL pointer encountered!";
                    queue->outbound.pop_front();
                    break;
                }
                reports.push_back(std::move(queue->outbound.front()));
                queue->outbound.pop_front();
            }
            more = !queue->outbound.empty();
            wentPast = queue->m_wentPast;
            queue->m_wentPast = 0;
            if (!reports.empty())
                queue->m_inFlight->store(true);
        }
        if (problem)
            debug("%s", problem);
        if (reports.empty()) {
            debug("Fire event: revertive NULL - abandoning.");
            return true;
        }
        fired += int(reports.size());
        const bool last = fired >= count || !more || !m_running.load();
        callback(logReportBatch(std::move(reports), wentPast, queue->m_inFlight), last, queue->m_ownerId);
        *previousFired = true;
        if (!pause(queue))
            return false;
    }
    return true;
}

bool logQueueWorker::pause(logQueue* queue)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto ending = [this, queue] { return !m_running.load() || !queue->m_callback; };
    m_paused.wait_for(guard, firePause, ending);
    return ending() || !queue->m_inFlight->load();
}
