/*
 * Moves changes from producers to callbacks through one queue and one thread. Producers number
 * each change under m_lock, and run takes them from the front, looks up the recipients and calls
 * them with the lock released. The sequence numbers and the in-flight fields let flush, reset and
 * unreg work out what is still to come, and run signals them as calls and changes finish. A count
 * of waiters and a list of wake functions, both shared by the whole process, tell a callback that
 * holds up the thread that someone needs it.
 */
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

void velk_shim_delivery::waitForRoom()
{
    // Without the lock while there is room, or for the application's thread.
    if (m_queued.load(std::memory_order_relaxed) < capacity || onApplicationThread())
        return;
    // The count read above may be out of date, so the size is checked again under the lock.
    std::unique_lock<velk_shim_lock> lock(m_lock);
    if (m_queue.size() < capacity || !mayWait())
        return;
    ++m_roomWaiters;
    // Run signals room at 768 queued or fewer. No place is reserved: three producers that each see
    // 1023 can all post and leave 1026.
    m_room.wait(lock, [&] { return m_stopping || m_queue.size() < capacity; });
    --m_roomWaiters;
}

// m_lock held.
void velk_shim_delivery::enqueue(velk_shim_change&& change)
{
    if (m_stopping)
        return;
    // Numbered and queued in one locked step, so the queue is sorted by sequence and flush need
    // only look at its front.
    change.sequence = ++m_sequence;
    m_queue.push_back(std::move(change));
    m_queued.store(m_queue.size(), std::memory_order_relaxed);
    if (!m_thread.joinable()) {
        // The new thread blocks on m_lock at the top of run, so m_threadId is set before a
        // callback can ask onCommsThread().
        m_thread = std::thread(&velk_shim_delivery::run, this);
        m_threadId = m_thread.get_id();
    }
}

// m_lock held.
void velk_shim_delivery::wakeThread()
{
    // A thread that is spinning or delivering looks at the queue again before it sleeps, so only
    // an idle one needs the signal.
    if (m_idle)
        m_wake.notify_one();
}

// m_lock held: tells unreg and reset, waiting for a call to end, that one did.
void velk_shim_delivery::progressed()
{
    if (m_progressWaiters > 0)
        m_progress.notify_all();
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

// For a single device a call may still be running on return; only device 0 makes it possible to
// destroy the callback afterwards.
void velk_shim_delivery::unreg(IccClientCallback* callback, int device)
{
    if (device != 0) {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        m_registrations.remove(callback, device);
        return;
    }
    // Made before m_lock is taken, because its constructor runs listeners that take locks of their
    // own.
    const waitingForComms waiting;
    std::unique_lock<velk_shim_lock> lock(m_lock);
    m_registrations.remove(callback, device);
    if (onCommsThread())
        return;
    ++m_progressWaiters;
    m_progress.wait(lock, [&] { return m_calling != callback; });
    --m_progressWaiters;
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
    m_queued.store(0, std::memory_order_relaxed);
    m_registrations.clear();
    m_progress.notify_all();
    m_flushed.notify_all();
    m_room.notify_all();
    if (onCommsThread())
        return;
    ++m_progressWaiters;
    // Waits for the whole change, not just one call as unreg does. m_sequence is kept, so later
    // numbers still compare correctly.
    m_progress.wait(lock, [&] { return !m_inFlight; });
    --m_progressWaiters;
}

void velk_shim_delivery::stop()
{
    const waitingForComms waiting;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        // Never set back, so enqueue drops whatever is posted later and the thread is not started
        // again.
        m_stopping = true;
        m_queue.clear();
        m_queued.store(0, std::memory_order_relaxed);
        m_wake.notify_all();
        m_progress.notify_all();
        m_flushed.notify_all();
        m_room.notify_all();
    }
    // Joined without m_lock, which run needs in order to see m_stopping and return.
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
    return m_queue.size();
}

void velk_shim_delivery::run()
{
    std::unique_lock<velk_shim_lock> lock(m_lock);
    for (;;) {
        if (!m_stopping && m_queue.empty()) {
            // Changes come in bursts: look out for the next one a little
            // while before sleeping, so that a producer does not have to
            // wake the thread for every change.
            lock.unlock();
            for (int spin = 0; spin < 1000 && m_queued.load(std::memory_order_relaxed) == 0; ++spin)
                spinPause();
            lock.lock();
        }
        if (!m_stopping && m_queue.empty()) {
            // Set under the lock, so a producer either sees the thread idle and signals it, or has
            // queued its change before the wait looks.
            m_idle = true;
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            m_idle = false;
        }
        if (m_stopping)
            return;
        const velk_shim_change change = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        // Producers start again once a quarter of the queue has gone, not at every change.
        if (m_roomWaiters > 0 && m_queue.size() <= capacity - capacity / 4)
            m_room.notify_all();
        // Marked in the same locked step that takes it off the queue; otherwise a flush could find
        // the change in neither place and return early.
        m_inFlight = true;
        m_inFlightSequence = change.sequence;
        m_registrations.recipients(change.device, change.index, change.sequence, &m_recipients);
        // While this count stands still, the recipients just listed are all valid and the covers
        // lookup is skipped.
        const uint64_t removals = m_registrations.removals();
        for (std::size_t i = 0; i < m_recipients.size(); ++i) {
            IccClientCallback* callback = m_recipients[i];
            // An earlier call of this change may have unregistered it.
            if (m_stopping
                || (m_registrations.removals() != removals
                    && !m_registrations.covers(callback, change.device, change.index, change.sequence)))
                continue;
            // Set before the lock is released, so that unreg of device 0 sees the call and waits
            // for it.
            m_calling = callback;
            lock.unlock();
            try {
                change.deliverTo(callback);
            } catch (...) {
                qDebug().noquote() << QStringLiteral("velk_shim_loader: a callback of device %1 index %2 threw; delivery goes on")
                                          .arg(change.device)
                                          .arg(change.index);
            }
            lock.lock();
            m_calling = nullptr;
            progressed();
        }
        m_inFlight = false;
        progressed();
        // An empty queue counts too: with changes 8 and 9 queued and a flush waiting for
        // registration 10, no change would reach the target.
        if (change.sequence >= m_flushTarget || m_queue.empty()) {
            m_flushTarget = UINT64_MAX;
            m_flushed.notify_all();
        }
    }
}
