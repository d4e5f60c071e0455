#pragma once
// The number of the last command the service applied from each client, so
// that a command sent twice (after a reconnection, or again after a restart
// of the service) is applied once. Clients are told apart by login and name;
// a login can publish below its own name only.
//
// Bounded: a login keeps its clientsPerLogin most recently heard clients and
// forgets the others, so clients that come and go, or a login that invents
// names, cannot grow it. A forgotten client starts afresh.
//
// Thread contract: none; the service's worker thread owns it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class velk_facility_commandNumbers
{
public:
    static constexpr std::size_t clientsPerLogin = 64;

    struct Entry
    {
        std::string user;
        std::string client;
        uint64_t number = 0;
    };

    // Whether the command is new: numbered above the client's last. It then
    // becomes the client's last.
    bool take(const std::string& user, const std::string& client, uint64_t number);
    // Whether take() would drop the command: numbered at or below the client's last.
    bool applied(const std::string& user, const std::string& client, uint64_t number) const;

    // Every client kept, each login's least recently heard first.
    std::vector<Entry> entries() const;
    // Takes over the entries as if heard in this order.
    void restore(const std::vector<Entry>& entries);
    std::size_t size() const;

private:
    struct client
    {
        uint64_t number = 0;
        uint64_t heard = 0;  // when it was last heard, on m_clock
    };

    std::map<std::string, std::map<std::string, client>> m_logins;
    uint64_t m_clock = 0;
};
