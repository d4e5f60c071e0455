#include "revertiveQueue.h"

bool revertiveQueue::push(CB_REVERTIVE&& change, bool* wake)
{
    std::lock_guard<std::mutex> lock(m_lock);
    *wake = false;
    if (m_closed)
        return false;
    m_changes.push_back(std::move(change));
    if (!m_wakePending) {
        m_wakePending = true;
        *wake = true;
    }
    return true;
}

void revertiveQueue::takeAll(std::deque<CB_REVERTIVE>* changes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_wakePending = false;
    changes->clear();
    if (!m_closed)
        changes->swap(m_changes);
}

bool revertiveQueue::isEmpty() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes.empty();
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
