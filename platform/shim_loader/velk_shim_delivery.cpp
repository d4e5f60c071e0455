#include "velk_shim_delivery.h"
#include "velk_shim_loader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>

namespace {
// Changes the comms thread takes under one lock.
constexpr std::size_t batchMost = 64;
// How the comms thread looks out for more work: at the queue's count, which
// a producer writes for every change, only every few microseconds, so that
// the two threads do not take the line from each other at every change.
// Before it sleeps it looks for about as long as a short burst pauses.
constexpr int pausesBetweenLooks = 128;
constexpr int idleLooks = 8;
// How long at most it lets a batch gather behind a producer that keeps adding
// to it (some 40 microseconds).
constexpr int gatherLooks = 16;

// A count, not a flag, because waits overlap: with a flush and a reset waiting it is 2, and the
// end of one leaves 1, so commsAwaited() stays true.
std::atomic<int> commsWaiters{0};
std::mutex listenersLock;  // taken before any lock a listener takes
std::map<int, std::function<void()>> listeners;
int lastListener = 0;

inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}

// The count goes up before the listeners run, so a callback woken by one already finds
// commsAwaited() true. The listeners run under listenersLock, so they must not add or remove
// listeners themselves.
velk_shim_delivery::waitingForComms::waitingForComms()
{
    commsWaiters.fetch_add(1);
    std::lock_guard<std::mutex> lock(listenersLock);
    for (const auto& listener : listeners)
        listener.second();
}

velk_shim_delivery::waitingForComms::~waitingForComms()
{
    commsWaiters.fetch_sub(1);
}

bool velk_shim_loader::commsAwaited()
{
    return commsWaiters.load() > 0;
}

// A listener added after a wait has begun may not be called for it, so its owner also has to check
// commsAwaited() once it is added.
int velk_shim_loader::addCommsWaitListener(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(listenersLock);
    listeners.emplace(++lastListener, std::move(wake));
    return lastListener;
}

// Waits for a round of wake calls in progress, so the function is not running once this returns
// and what it refers to can go.
void velk_shim_loader::removeCommsWaitListener(int id)
{
    std::lock_guard<std::mutex> lock(listenersLock);
    listeners.erase(id);
}

// m_lock held.
bool velk_shim_delivery::mayWait() const
{
    // m_threadId is written by enqueue under m_lock, which is why the caller must hold it here.
    return !onCommsThread() && !onApplicationThread();
}

// m_lock held: what is queued, with what of the batch has not gone to its callbacks yet.
std::size_t velk_shim_delivery::pending() const
{
    const std::size_t done = m_call.batchDone.load(std::memory_order_relaxed);
    return m_queue.size() + (m_held > done ? m_held - done : 0);
}

void velk_shim_delivery::waitForRoom()
{
    // Without the lock while there is room, or for the application's thread.
    if (m_queued.load(std::memory_order_relaxed) < capacity || onApplicationThread())
        return;
    std::unique_lock<velk_shim_lock> lock(m_lock);
    if (pending() < capacity || !mayWait())
        return;
    ++m_roomWaiters;
    m_room.wait(lock, [&] { return m_stopping || pending() < capacity; });
    --m_roomWaiters;
}

// m_lock held.
void velk_shim_delivery::enqueue(velk_shim_change&& change)
{
    if (m_stopping)
        return;
    change.sequence = ++m_sequence;
    m_queue.push_back(std::move(change));
    // Not the batch's progress: the comms thread writes that for every change.
    m_queued.store(m_queue.size() + m_held, std::memory_order_relaxed);
    if (!m_thread.joinable()) {
        m_thread = std::thread(&velk_shim_delivery::run, this);
        m_threadId = m_thread.get_id();
    }
}

// m_lock held.
void velk_shim_delivery::wakeThread()
{
    // Once: until the thread runs again, the changes that follow would only
    // wake it again, each a call into the system.
    if (m_idle) {
        m_idle = false;
        m_wake.notify_one();
    }
}

// m_lock held: tells unreg and reset, waiting for a call to end, that one did.
void velk_shim_delivery::progressed()
{
    if (m_watch.progressWaiters.load() > 0)
        m_progress.notify_all();
}

// m_lock held: a recipient of the batch may be gone; the comms thread looks
// again before each call of the batch that is left.
void velk_shim_delivery::removed()
{
    m_watch.revision.fetch_add(1);
}

void velk_shim_delivery::post(velk_shim_change change)
{
    std::lock_guard<velk_shim_lock> lock(m_lock);
    enqueue(std::move(change));
    wakeThread();
}

// One lock covers the whole range, so no other change gets in between. With m_sequence at 40,
// range 1 to 8 and registrations for 3 to 5, the changes get 41, 42 and 43. make runs under m_lock
// and must not call back into this class.
void velk_shim_delivery::postRegistered(int device, int first, int last,
                                        const std::function<velk_shim_change(int)>& make)
{
    std::lock_guard<velk_shim_lock> lock(m_lock);
    const uint64_t before = m_sequence;
    for (int index = first; index <= last; ++index) {
        if (m_registrations.anyCovers(device, index))
            enqueue(make(index));
    }
    // A poll nobody listens to leaves the comms thread asleep.
    if (m_sequence != before)
        wakeThread();
}

void velk_shim_delivery::reg(IccClientCallback* callback, int device, int first, int last)
{
    std::lock_guard<velk_shim_lock> lock(m_lock);
    // Takes a number from the changes' counter: after change 10 the registration is 11 and the
    // next change 12, so comparing numbers tells which came first.
    m_registrations.add(callback, device, first, last, ++m_sequence);
}

void velk_shim_delivery::unreg(IccClientCallback* callback, int device)
{
    if (device != 0) {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        m_registrations.remove(callback, device);
        removed();
        return;
    }
    const waitingForComms waiting;
    std::unique_lock<velk_shim_lock> lock(m_lock);
    m_registrations.remove(callback, device);
    removed();
    if (onCommsThread())
        return;
    // After the removal: a call the comms thread begins from here on sees it.
    m_watch.progressWaiters.fetch_add(1);
    m_progress.wait(lock, [&] { return m_call.calling.load() != callback; });
    m_watch.progressWaiters.fetch_sub(1);
}

void velk_shim_delivery::flush()
{
    const waitingForComms waiting;
    std::unique_lock<velk_shim_lock> lock(m_lock);
    if (onCommsThread())
        return;
    // Changes posted during the wait get higher numbers and do not prolong it. The target may be a
    // registration's number, which no change carries, hence the comparisons with <=.
    const uint64_t target = m_sequence;
    const auto done = [&] {
        const bool queued = !m_queue.empty() && m_queue.front().sequence <= target;
        const bool delivering = m_inFlight && m_inFlightSequence <= target;
        return m_stopping || (!queued && !delivering);
    };
    // Woken once the change it waits for is through, not at every change.
    while (!done()) {
        // Several flushes share this field: with targets 45 and 60, change 45 wakes both, and the
        // second puts 60 back, since run has cleared the field.
        m_flushTarget = std::min(m_flushTarget, target);
        m_flushed.wait(lock);
    }
}

void velk_shim_delivery::reset()
{
    const waitingForComms waiting;
    std::unique_lock<velk_shim_lock> lock(m_lock);
    m_queue.clear();
    // What is left of the batch goes too: nobody is registered for it any more.
    m_held = m_call.batchDone.load(std::memory_order_relaxed);
    m_queued.store(0, std::memory_order_relaxed);
    m_registrations.clear();
    removed();
    m_progress.notify_all();
    m_flushed.notify_all();
    m_room.notify_all();
    if (onCommsThread())
        return;
    m_watch.progressWaiters.fetch_add(1);
    m_progress.wait(lock, [&] { return !m_inFlight; });
    m_watch.progressWaiters.fetch_sub(1);
}

void velk_shim_delivery::stop()
{
    const waitingForComms waiting;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        m_stopping = true;
        m_queue.clear();
        m_held = m_call.batchDone.load(std::memory_order_relaxed);
        m_queued.store(0, std::memory_order_relaxed);
        removed();
        m_wake.notify_all();
        m_progress.notify_all();
        m_flushed.notify_all();
        m_room.notify_all();
    }
    if (!m_thread.joinable())
        return;
    // Stopping from inside a callback: the thread ends on its own once it returns.
    if (onCommsThread())
        m_thread.detach();
    else
        m_thread.join();
}

std::size_t velk_shim_delivery::queued()
{
    std::lock_guard<velk_shim_lock> lock(m_lock);
    return pending();
}

// m_lock held: the oldest changes, with their recipients as registered now.
// Registrations made later come after them (their sequence), so only a
// removal can change who gets them.
void velk_shim_delivery::takeBatch()
{
    m_batch.clear();
    m_batchRecipients.clear();
    const std::size_t count = std::min(m_queue.size(), batchMost);
    for (std::size_t i = 0; i < count; ++i) {
        heldChange held;
        held.change = std::move(m_queue.front());
        m_queue.pop_front();
        m_registrations.recipients(held.change.device, held.change.index, held.change.sequence, &m_recipients);
        held.first = m_batchRecipients.size();
        held.count = m_recipients.size();
        m_batchRecipients.insert(m_batchRecipients.end(), m_recipients.begin(), m_recipients.end());
        m_batch.push_back(std::move(held));
    }
    m_held = count;
    m_call.batchDone.store(0, std::memory_order_relaxed);
    m_inFlight = true;
    m_inFlightSequence = m_batch.front().change.sequence;
}

// Whether the callback is to get the change after a removal, a reset or the
// stop may have taken it away (an earlier call may have unregistered it).
bool velk_shim_delivery::stillFor(IccClientCallback* callback, const velk_shim_change& change, bool check)
{
    if (!check)
        return true;
    std::lock_guard<velk_shim_lock> lock(m_lock);
    return !m_stopping && m_registrations.covers(callback, change.device, change.index, change.sequence);
}

void velk_shim_delivery::deliver(const velk_shim_change& change, IccClientCallback* callback)
{
    try {
        change.deliverTo(callback);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("velk_shim_loader: a callback of device %1 index %2 threw; delivery goes on")
                                  .arg(change.device)
                                  .arg(change.index);
    }
}

// m_lock held.
void velk_shim_delivery::endBatch()
{
    const uint64_t last = m_batch.back().change.sequence;
    m_batch.clear();
    m_held = 0;
    m_call.batchDone.store(0, std::memory_order_relaxed);
    m_queued.store(pending(), std::memory_order_relaxed);
    m_inFlight = false;
    // Producers start again once a quarter of the queue has gone, not at every change.
    if (m_roomWaiters > 0 && m_queue.size() <= capacity - capacity / 4)
        m_room.notify_all();
    progressed();
    if (last >= m_flushTarget || m_queue.empty()) {
        m_flushTarget = UINT64_MAX;
        m_flushed.notify_all();
    }
}

void velk_shim_delivery::run()
{
    std::unique_lock<velk_shim_lock> lock(m_lock);
    for (;;) {
        if (!m_stopping && m_queue.empty()) {
            // Changes come in bursts: look out for the next one a little
            // while before sleeping, so that a producer does not have to
            // wake the thread for every change. Looking takes the queue's
            // count from the producer, so only every so often; meanwhile a
            // few more changes come together for the next batch.
            lock.unlock();
            for (int look = 0; look < idleLooks && m_queued.load(std::memory_order_relaxed) == 0; ++look) {
                for (int spin = 0; spin < pausesBetweenLooks; ++spin)
                    spinPause();
            }
            lock.lock();
        }
        // m_idle again after every wake-up: the one who woke the thread cleared it.
        while (!m_stopping && m_queue.empty()) {
            m_idle = true;
            m_wake.wait(lock);
        }
        m_idle = false;
        if (m_stopping)
            return;
        // A producer right behind: let a batch gather rather than take its
        // changes one by one, each a trip of the queue between the two
        // threads; as long as more come, and not while someone waits for the
        // comms thread. A burst that has ended (a poll's states) goes at once.
        if (m_queue.size() < batchMost && m_flushTarget == UINT64_MAX && m_watch.progressWaiters.load() == 0) {
            std::size_t seen = m_queue.size();
            lock.unlock();
            for (int look = 0; look < gatherLooks && !velk_shim_loader::commsAwaited(); ++look) {
                for (int spin = 0; spin < pausesBetweenLooks; ++spin)
                    spinPause();
                const std::size_t queued = m_queued.load(std::memory_order_relaxed);
                if (queued >= batchMost || queued == seen)
                    break;
                seen = queued;
            }
            lock.lock();
            if (m_stopping)
                return;
        }
        takeBatch();
        const uint64_t revision = m_watch.revision.load();
        lock.unlock();
        bool check = false;
        for (std::size_t i = 0; i < m_batch.size(); ++i) {
            m_call.batchDone.store(i + 1, std::memory_order_relaxed);
            const heldChange& held = m_batch[i];
            for (std::size_t k = 0; k < held.count; ++k) {
                IccClientCallback* callback = m_batchRecipients[held.first + k];
                // Named as called before the look at m_watch.revision, which an
                // unreg of device 0 changes before it looks at m_call.calling:
                // either this call sees the removal, or the unreg waits for it.
                m_call.calling.store(callback);
                check = check || m_watch.revision.load() != revision;
                if (stillFor(callback, held.change, check))
                    deliver(held.change, callback);
                m_call.calling.store(nullptr);
                if (m_watch.progressWaiters.load() > 0) {
                    std::lock_guard<velk_shim_lock> waking(m_lock);
                    m_progress.notify_all();
                }
            }
        }
        lock.lock();
        endBatch();
    }
}
