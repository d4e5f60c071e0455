#include "revertiveQueue.h"

#include <algorithm>

bool revertiveQueue::push(CB_REVERTIVE&& change, bool* wake)
{
    std::lock_guard<std::mutex> lock(m_lock);
    *wake = false;
    if (m_closed || m_muted.count(change.device))
        return false;
    m_changes.push_back(std::move(change));
    if (!m_wakePending) {
        m_wakePending = true;
        *wake = true;
    }
    return true;
}

bool revertiveQueue::takeFirst(CB_REVERTIVE* change)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed || m_changes.empty())
        return false;
    *change = std::move(m_changes.front());
    m_changes.pop_front();
    return true;
}

std::size_t revertiveQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes.size();
}

bool revertiveQueue::endBatch()
{
    std::lock_guard<std::mutex> lock(m_lock);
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
        return;
    }
    m_muted.insert(device);
    m_changes.erase(std::remove_if(m_changes.begin(), m_changes.end(),
                                   [device](const CB_REVERTIVE& change) { return change.device == device; }),
                    m_changes.end());
}

void revertiveQueue::unmute(int device)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_muted.erase(device);
}

void revertiveQueue::close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_changes.clear();
}

bool revertiveQueue::isClosed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_closed;
}
