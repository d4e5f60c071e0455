#include "revertiveQueue.h"

#include "velk_shim_loader.h"

#include <algorithm>

revertiveQueue::revertiveQueue(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
    , m_resume(m_capacity - m_capacity / 4)
    , m_changes(m_capacity)
{
    // A wait for the comms thread begins: a push holding it looks again.
    m_listener = velk_shim_loader::addCommsWaitListener([this] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_waiting > 0)
            m_room.notify_all();
    });
}

revertiveQueue::~revertiveQueue()
{
    velk_shim_loader::removeCommsWaitListener(m_listener);
}

bool revertiveQueue::push(CB_REVERTIVE&& change, bool* wake, bool mayWait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    *wake = false;
    if (refuses(change.device))
        return false;
    if (mayWait && m_changes.size() >= m_capacity && !velk_shim_loader::commsAwaited()) {
        ++m_waiting;
        m_room.wait(lock, [&] {
            return refuses(change.device) || m_changes.size() < m_resume || velk_shim_loader::commsAwaited();
        });
        --m_waiting;
        // The device may have been muted, or the queue closed, while the wait had released the
        // lock.
        if (refuses(change.device))
            return false;
    }
    m_changes.push_back(std::move(change));
    if (!m_wakePending) {
        m_wakePending = true;
        *wake = true;
    }
    return true;
}

// m_lock held.
void revertiveQueue::madeRoom()
{
    // Stays silent down to m_resume, so a held push is not woken just to sleep again.
    if (m_waiting > 0 && m_changes.size() < m_resume)
        m_room.notify_all();
}

std::size_t revertiveQueue::takeSome(std::vector<CB_REVERTIVE>* taken, std::size_t most)
{
    taken->clear();
    m_dropped.clear();
    m_droppedAll = false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return 0;
    const std::size_t count = std::min(most, m_changes.size());
    for (std::size_t i = 0; i < count; ++i) {
        taken->push_back(std::move(m_changes.front()));
        m_changes.pop_front();
    }
    madeRoom();
    return count;
}

std::size_t revertiveQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes.size();
}

bool revertiveQueue::endBatch()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The test and the clearing share one lock: a concurrent push is either seen here as left over
    // or finds the flag cleared and asks for a new wake.
    if (m_closed || m_changes.empty()) {
        m_wakePending = false;
        return false;
    }
    return true;
}

void revertiveQueue::mute(int device)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (device == 0) {
        m_changes.clear();
        m_droppedAll = true;
        madeRoom();
        return;
    }
    m_muted.insert(device);
    m_dropped.push_back(device);
    m_changes.removeIf([device](const CB_REVERTIVE& change) { return change.device == device; });
    // A push of the device gives up; others may find room now.
    if (m_waiting > 0)
        m_room.notify_all();
}

void revertiveQueue::unmute(int device)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // m_dropped keeps the device, so changes taken before the mute stay dropped even when it is
    // registered again.
    m_muted.erase(device);
}

void revertiveQueue::close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_changes.clear();
    m_droppedAll = true;
    m_room.notify_all();
}
