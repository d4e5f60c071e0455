#pragma once
// A first-in first-out queue in one block that is reused: the hand-over
// queues of device changes take and give up no memory per change (a
// std::deque takes a block every few changes on the thread that adds them
// and gives it back on the thread that takes them, where the allocator has
// to hand it across). Grows by doubling when full and never shrinks.
// Not locked itself.

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class velk_ringQueue
{
public:
    explicit velk_ringQueue(std::size_t initial = 64) : m_slots(initial < 1 ? 1 : initial) {}

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    T& front() { return m_slots[m_head]; }
    const T& front() const { return m_slots[m_head]; }
    // The i-th oldest.
    T& operator[](std::size_t i) { return m_slots[slot(i)]; }
    const T& operator[](std::size_t i) const { return m_slots[slot(i)]; }

    void push_back(T&& value)
    {
        if (m_count == m_slots.size())
            grow();
        m_slots[slot(m_count)] = std::move(value);
        ++m_count;
    }

    // The oldest goes; what it held is given up when its slot is next written
    // (taken with std::move(front()) first, it holds nothing).
    void pop_front()
    {
        m_head = next(m_head);
        --m_count;
    }

    void clear()
    {
        for (std::size_t i = 0; i < m_count; ++i)
            m_slots[slot(i)] = T();
        m_head = 0;
        m_count = 0;
    }

    // Drops every element for which `drop` holds; the others keep their order.
    template <class Predicate>
    void removeIf(Predicate drop)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            T& value = m_slots[slot(i)];
            if (drop(const_cast<const T&>(value))) {
                value = T();
                continue;
            }
            if (kept != i)
                m_slots[slot(kept)] = std::move(value);
            ++kept;
        }
        for (std::size_t i = kept; i < m_count; ++i)
            m_slots[slot(i)] = T();
        m_count = kept;
    }

private:
    std::size_t slot(std::size_t i) const
    {
        const std::size_t at = m_head + i;
        return at < m_slots.size() ? at : at - m_slots.size();
    }
    std::size_t next(std::size_t at) const { return at + 1 < m_slots.size() ? at + 1 : 0; }

    void grow()
    {
        std::vector<T> larger(m_slots.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i)
            larger[i] = std::move(m_slots[slot(i)]);
        m_slots.swap(larger);
        m_head = 0;
    }

    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};
