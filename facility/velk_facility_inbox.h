#pragma once
// What the workstations sent the service and it has yet to apply: a queue
// per login, taken in turn, so that a workstation that floods the service
// waits behind its own commands only. Each login's queue is bounded (in
// entries and bytes); what does not fit is refused, and the service says so.
//
// Thread contract: none; the service guards it with its own lock.

#include "velk_shim_wire.h"

#include <cstddef>
#include <deque>
#include <map>
#include <string>

class velk_facility_inbox
{
public:
    static constexpr std::size_t entriesPerLogin = 16384;
    static constexpr std::size_t bytesPerLogin = 8 * 1024 * 1024;

    struct Entry
    {
        std::string user;
        bool sync = false;              // a sync request: answered once what came before is applied
        std::string token;              // its token
        velk_shim_wire::Command command;
    };

    explicit velk_facility_inbox(std::size_t entries = entriesPerLogin, std::size_t bytes = bytesPerLogin);

    // False when the login's queue is full: the entry is not taken.
    bool push(Entry entry);
    // The next entry, one login after another; false when none waits.
    bool pop(Entry* entry);
    bool empty() const { return m_turns.empty(); }
    std::size_t waiting(const std::string& user) const;

private:
    struct queue
    {
        std::deque<Entry> entries;
        std::size_t bytes = 0;
    };

    const std::size_t m_entries;
    const std::size_t m_bytes;
    std::map<std::string, queue> m_queues;  // only logins with something waiting
    std::deque<std::string> m_turns;        // those logins, the next one first
};
