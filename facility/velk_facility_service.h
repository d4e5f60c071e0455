#pragma once
// The facility service on the broker: logs in as the facility, applies the
// workstations' commands to the device state and publishes every change
// retained (velk_shim_wire.h). After each (re)connection it publishes the
// whole state again, so a broker that restarted without it has it back, and
// clients that reconnect read it from there.
//
// Its session is persistent and its own: the broker makes each login's user
// name its client id, so no other login can take it over, and commands sent
// while the service is away wait at the broker (within the broker's bounds).
//
// The commands wait in a queue per login (velk_facility_inbox.h) and are
// applied one login after another, so that a workstation that floods the
// service slows itself. With a state file the service keeps the facility's
// state and each client's command numbering across its runs: the changes of
// a round of commands are written to the file before they are published, so
// no client ever sees a state the file lacks, and a command sent again after
// a restart is applied once. A command is kept in the journal beside the
// state file (velk_facility_journal.h) from the moment it is taken from the
// broker until the state file holds it, so a service killed with commands
// still waiting applies them when it starts again.
//
// Threads: the session's network thread reads the broker and queues what
// comes (message, connected); the worker thread applies, writes the state
// file and publishes. m_lock guards the inbox, the outbox and the flags; the
// state's publisher takes it under the state's own lock (velk_facility_state.h),
// so the outbox holds the changes in the order of their numbers. m_numbers
// belongs to the worker thread.

#include "velk_facility_commandNumbers.h"
#include "velk_facility_inbox.h"
#include "velk_facility_journal.h"
#include "velk_facility_state.h"
#include "velk_shim_broker.h"
#include "velk_shim_mqtt.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class velk_facility_service
{
public:
    // The service's login name: the broker's access list lets it alone publish state.
    static const char* const login;
    // Entries applied between two writes of the state file, at most.
    static constexpr std::size_t roundSize = 256;

    // `stateFile`: where the state is kept across runs; empty: not kept.
    explicit velk_facility_service(const velk_shim_broker& broker, const QString& stateFile = {});
    ~velk_facility_service();

    velk_facility_state& state() { return m_state; }

    // Takes over the kept state, starts the drivers, the worker and the session.
    bool start(QString* problem);
    // Who wrote `request` at `workstation`'s index of the navigation device.
    void publishRequester(int workstation, const std::string& login, const std::string& request);
    void stop();
    // The broker refused the login: the service cannot work.
    bool refused() const { return m_refused; }

private:
    struct outgoing
    {
        std::string topic;
        std::string payload;
        bool retain;
    };

    // Network thread.
    void connected();
    // `replayed`: read back from an earlier run's journal, before the session starts.
    void message(const std::string& topic, const std::string& payload, bool replayed = false);
    void queue(velk_facility_inbox::Entry entry, const std::string& topic, const std::string& payload);

    // Worker thread.
    void work();
    void apply(const velk_facility_inbox::Entry& entry, bool* numbered);
    void save();
    void restoreState();
    void replayJournal();

    velk_facility_state m_state;
    const QString m_stateFile;
    bool m_saveProblemWritten = false;  // worker
    velk_facility_commandNumbers m_numbers;  // worker (and start)

    std::mutex m_lock;  // the members up to m_stopping
    std::condition_variable m_wake;
    velk_facility_inbox m_inbox;
    velk_facility_journal m_journal;
    bool m_journalProblemWritten = false;
    std::map<std::string, std::size_t> m_refusedCommands;  // per login, while its queue is full
    std::vector<outgoing> m_outbox;
    bool m_changed = false;  // the state changed since the file was written
    bool m_sessionUp = false;  // the first connection is made: the outbox may go out
    bool m_stopping = false;

    std::atomic<bool> m_refused{false};
    bool m_lostLineWritten = false;
    std::thread m_worker;
    velk_shim_mqtt m_mqtt;  // last: its thread ends before the rest goes
};
