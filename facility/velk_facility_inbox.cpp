/*
 * Shares the service's time among logins with a byte-counted queue for each and a rotation of
 * their names. push and pop keep the two in step: a login stands in the rotation once, and only
 * while its queue holds something, so pop can read the front entry unchecked. An allowance per
 * login, refilled by the time passed, decides whether its turn yields a command.
 */
#include "velk_facility_inbox.h"

#include <algorithm>

namespace {
// Moving an entry leaves these lengths as they were, so pop subtracts exactly what push added.
std::size_t bytesOf(const velk_facility_inbox::Entry& entry)
{
    return sizeof entry + entry.user.size() + entry.token.size() + entry.command.user.size()
           + entry.command.client.size() + entry.command.text.size();
}
}  // namespace

velk_facility_inbox::velk_facility_inbox(std::size_t entries, std::size_t bytes, double rate)
    : m_entries(entries)
    , m_bytes(bytes)
    , m_rate(rate)
{
}

bool velk_facility_inbox::fits(const Entry& entry) const
{
    // A login with nothing waiting has room for any entry, even one larger than m_bytes; push
    // agrees.
    const auto found = m_queues.find(entry.user);
    return found == m_queues.end()
           || (found->second.entries.size() < m_entries && found->second.bytes + bytesOf(entry) <= m_bytes);
}

bool velk_facility_inbox::push(Entry entry)
{
    const std::size_t size = bytesOf(entry);
    const auto found = m_queues.find(entry.user);
    if (found != m_queues.end()) {
        queue& q = found->second;
        if (q.entries.size() >= m_entries || q.bytes + size > m_bytes)
            return false;
        q.bytes += size;
        q.entries.push_back(std::move(entry));
        return true;
    }
    // Both lines need entry.user before the move below takes it.
    m_turns.push_back(entry.user);
    queue& q = m_queues[entry.user];
    q.bytes = size;
    q.entries.push_back(std::move(entry));
    return true;
}

bool velk_facility_inbox::pop(Entry* entry, clock::time_point now)
{
    // Looks at each waiting login once at most, so the loop ends even when all are past their
    // rate.
    for (std::size_t tries = m_turns.size(); tries > 0; --tries) {
        const std::string user = m_turns.front();
        m_turns.pop_front();
        queue& q = m_queues[user];
        // A login that has been quiet for a second has its whole allowance.
        allowance& a = m_allowances[user];
        if (a.since == clock::time_point() || now - a.since > std::chrono::seconds(1))
            a = {m_rate, now};
        // At 5000 a second, 2 ms add 10 commands.
        a.commands = std::min(m_rate, a.commands + m_rate * std::chrono::duration<double>(now - a.since).count());
        a.since = now;
        // A sync request needs no allowance, but still waits for the commands queued ahead of it.
        if (!q.entries.front().sync && a.commands < 1) {
            m_turns.push_back(user);
            continue;
        }
        if (!q.entries.front().sync)
            a.commands -= 1;
        *entry = std::move(q.entries.front());
        q.entries.pop_front();
        q.bytes -= bytesOf(*entry);
        if (q.entries.empty())
            m_queues.erase(user);
        else
            m_turns.push_back(user);
        return true;
    }
    // Logins long quiet are forgotten.
    for (auto it = m_allowances.begin(); it != m_allowances.end();)
        it = !m_queues.count(it->first) && now - it->second.since > std::chrono::seconds(1) ? m_allowances.erase(it)
                                                                                           : std::next(it);
    return false;
}

std::size_t velk_facility_inbox::waiting(const std::string& user) const
{
    const auto found = m_queues.find(user);
    return found == m_queues.end() ? 0 : found->second.entries.size();
}

std::size_t velk_facility_inbox::size() const
{
    std::size_t total = 0;
    for (const auto& q : m_queues)
        total += q.second.entries.size();
    return total;
}
