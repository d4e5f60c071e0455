#pragma once
// What the workstations sent the service and it has yet to apply: a queue
// per login, taken in turn, so that a workstation that floods the service
// waits behind its own commands only. Each login's queue is bounded (in
// entries and bytes); what does not fit is refused, and the service says so.
// Each login's commands are taken at commandsPerSecond at most (after a burst
// of as many): the changes of one workstation's flood, which every client
// receives, cannot crowd out the others' revertives.
//
// Thread contract: none; the service guards it with its own lock.

#include "velk_shim_wire.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class velk_facility_inbox
{
public:
    static constexpr std::size_t entriesPerLogin = 16384;
    static constexpr std::size_t bytesPerLogin = 8 * 1024 * 1024;
    static constexpr double commandsPerSecond = 5000;
    using clock = std::chrono::steady_clock;

    struct Entry
    {
        std::string user;
        bool sync = false;              // a sync request: answered once what came before is applied
        std::string token;              // its token
        velk_shim_wire::Command command;
        uint64_t journalFile = 0;       // the journal's file that keeps it (velk_facility_journal.h); 0: none
    };

    explicit velk_facility_inbox(std::size_t entries = entriesPerLogin, std::size_t bytes = bytesPerLogin,
                                 double rate = commandsPerSecond);

    // Whether the login's queue has room for the entry.
    bool fits(const Entry& entry) const;
    // False when the login's queue is full: the entry is not taken.
    bool push(Entry entry);
    // The next entry, one login after another, of the logins whose rate
    // allows one at `now`; false when none may be taken now.
    bool pop(Entry* entry, clock::time_point now = clock::now());
    bool empty() const { return m_turns.empty(); }
    std::size_t waiting(const std::string& user) const;
    // Entries waiting, of every login.
    std::size_t size() const;

private:
    struct queue
    {
        std::deque<Entry> entries;
        std::size_t bytes = 0;
    };
    struct allowance
    {
        double commands = 0;  // how many may be taken now
        clock::time_point since;
    };

    const std::size_t m_entries;
    const std::size_t m_bytes;
    const double m_rate;
    std::map<std::string, queue> m_queues;  // only logins with something waiting
    std::map<std::string, allowance> m_allowances;  // logins heard lately
    std::deque<std::string> m_turns;        // those logins, the next one first
};
