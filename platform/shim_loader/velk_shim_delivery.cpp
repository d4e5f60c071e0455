#include "velk_shim_delivery.h"

#include <QDebug>

void velk_shim_delivery::enqueue(velk_shim_change&& change)
{
    if (m_stopping)
        return;
    change.sequence = ++m_sequence;
    m_queue.push_back(std::move(change));
    if (!m_thread.joinable()) {
        m_thread = std::thread(&velk_shim_delivery::run, this);
        m_threadId = m_thread.get_id();
    }
}

void velk_shim_delivery::post(velk_shim_change change)
{
    std::lock_guard<std::mutex> lock(m_lock);
    enqueue(std::move(change));
    m_wake.notify_one();
}

void velk_shim_delivery::postRegistered(int device, int first, int last,
                                        const std::function<velk_shim_change(int)>& make)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const uint64_t before = m_sequence;
    for (int index = first; index <= last; ++index) {
        if (m_registrations.anyCovers(device, index))
            enqueue(make(index));
    }
    // A poll nobody listens to leaves the comms thread asleep.
    if (m_sequence != before)
        m_wake.notify_one();
}

void velk_shim_delivery::reg(IccClientCallback* callback, int device, int first, int last)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_registrations.add(callback, device, first, last, ++m_sequence);
}

void velk_shim_delivery::unreg(IccClientCallback* callback, int device)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_registrations.remove(callback, device);
    if (device == 0 && !onCommsThread())
        m_progress.wait(lock, [&] { return m_calling != callback; });
}

void velk_shim_delivery::flush()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (onCommsThread())
        return;
    const uint64_t target = m_sequence;
    m_progress.wait(lock, [&] {
        const bool queued = !m_queue.empty() && m_queue.front().sequence <= target;
        const bool delivering = m_inFlight && m_inFlightSequence <= target;
        return m_stopping || (!queued && !delivering);
    });
}

void velk_shim_delivery::reset()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_queue.clear();
    m_registrations.clear();
    m_progress.notify_all();
    if (!onCommsThread())
        m_progress.wait(lock, [&] { return !m_inFlight; });
}

void velk_shim_delivery::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        m_queue.clear();
        m_wake.notify_all();
        m_progress.notify_all();
    }
    if (!m_thread.joinable())
        return;
    // Stopping from inside a callback: the thread ends on its own once it returns.
    if (onCommsThread())
        m_thread.detach();
    else
        m_thread.join();
}

void velk_shim_delivery::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const velk_shim_change change = std::move(m_queue.front());
        m_queue.pop_front();
        m_inFlight = true;
        m_inFlightSequence = change.sequence;
        for (IccClientCallback* callback : m_registrations.recipients(change.device, change.index, change.sequence)) {
            // An earlier call of this change may have unregistered it.
            if (m_stopping || !m_registrations.covers(callback, change.device, change.index, change.sequence))
                continue;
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
            m_progress.notify_all();
        }
        m_inFlight = false;
        m_progress.notify_all();
    }
}
