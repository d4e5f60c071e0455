/*
 * Filters out repeated commands by remembering the highest number taken from each client of each
 * login. take() both tests and records, while applied() only tests. One counter, m_clock, stamps
 * every accepted command across all logins; the stamps pick the client to forget when a login is
 * full, and give entries() the order that restore() replays.
 */
#include "velk_facility_commandNumbers.h"

#include <algorithm>

bool velk_facility_commandNumbers::take(const std::string& user, const std::string& client, uint64_t number)
{
    std::map<std::string, velk_facility_commandNumbers::client>& clients = m_logins[user];
    const auto found = clients.find(client);
    if (found != clients.end()) {
        // With 7 as the last number, 7 and 5 are dropped and 8 is taken. A dropped command does
        // not renew the client's stamp.
        if (number <= found->second.number)
            return false;
        found->second = {number, ++m_clock};
        return true;
    }
    // Room is made before the insertion, so a login never exceeds the limit and the newcomer
    // cannot be the one evicted.
    if (clients.size() >= clientsPerLogin) {
        const auto oldest = std::min_element(clients.begin(), clients.end(),
                                             [](const auto& a, const auto& b) { return a.second.heard < b.second.heard; });
        clients.erase(oldest);
    }
    clients.emplace(client, velk_facility_commandNumbers::client{number, ++m_clock});
    return true;
}

bool velk_facility_commandNumbers::applied(const std::string& user, const std::string& client, uint64_t number) const
{
    // Looks up with find(), since operator[] would add an entry for an unknown login and is not
    // available on a const map.
    const auto login = m_logins.find(user);
    if (login == m_logins.end())
        return false;
    const auto found = login->second.find(client);
    return found != login->second.end() && number <= found->second.number;
}

std::vector<velk_facility_commandNumbers::Entry> velk_facility_commandNumbers::entries() const
{
    std::vector<std::pair<uint64_t, Entry>> heard;
    for (const auto& [user, clients] : m_logins) {
        for (const auto& [name, c] : clients)
            heard.push_back({c.heard, {user, name, c.number}});
    }
    // Stamps are unique, so the order is definite. It runs across logins, whose clients may be
    // interleaved.
    std::sort(heard.begin(), heard.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> result;
    for (auto& entry : heard)
        result.push_back(std::move(entry.second));
    return result;
}

void velk_facility_commandNumbers::restore(const std::vector<Entry>& entries)
{
    // Entries carry no stamps; replaying them through take() issues new ones in the same order, so
    // later evictions choose as before. Existing clients are kept, and an entry numbered no higher
    // than theirs is ignored.
    for (const Entry& entry : entries)
        take(entry.user, entry.client, entry.number);
}

std::size_t velk_facility_commandNumbers::size() const
{
    std::size_t count = 0;
    for (const auto& login : m_logins)
        count += login.second.size();
    return count;
}
