#pragma once
// The comms client of a networked facility: the facility service holds the
// devices, and this client reaches it through the MQTT broker (topics and
// payloads in velk_shim_wire.h). It keeps a copy of every device as the
// service last published it, so polls and name lookups answer from the copy,
// and a command is checked against it and then sent to the service, which
// checks it again, applies it and publishes the change.
//
// Threads and locks:
// - The session's network thread (velk_shim_mqtt) reads the broker. Under
//   m_lock it brings the copy up to date and queues each change for the
//   callbacks in the same step, so they see changes in the order the service
//   made them, per device and index.
// - The delivery thread (velk_shim_delivery, the same queue as the embedded
//   client's, and the one place where changes wait) calls the callbacks, one
//   at a time. A callback may issue commands, polls and lookups, and unreg.
//   The network thread is the queue's one producer of changes: while the
//   queue is full it waits, before m_lock, and so holds up the reading of the
//   broker (back-pressure to the connection) and nothing the callers need.
// - Callers' threads: commands, polls, lookups and reg take m_lock briefly;
//   publishing happens after it is released. m_lock is taken before the
//   delivery queue's lock, never after it. unreg does not take m_lock:
//   unreg(callback, 0) returns only when no call into the callback runs, and
//   at once from inside a callback.
//
// When the connection breaks the client writes one line, reconnects by
// itself, subscribes again and reads the retained state: every index whose
// value the service changed meanwhile is delivered as a change, in the order
// the service made the changes, and one line says the client is back. Several
// changes of one index while the connection was down arrive as the last of
// them: the retained state holds only that. Commands given while it is down
// wait in the session and go out when it is back (one line says they wait);
// past commandsWaitingLimit of them a command is refused with a line. A
// client that stops with commands the broker never took says how many.
//
// When a new run of the service starts, every index it starts afresh is
// delivered as a change where the client held another value.
//
// Until the first facility description arrives the client knows no device:
// registrations are kept as given, commands are sent unchecked, and polls
// answer nothing (one line each).

#include "velk_shim_delivery.h"
#include "velk_shim_device.h"
#include "velk_shim_loader.h"
#include "velk_shim_mqtt.h"
#include "velk_shim_wire.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class velk_shim_network : public velk_dll_client_shim
{
public:
    // The process-wide client, built from the environment (velk_shim_broker.h).
    // The first call waits up to five seconds for the facility's state.
    static velk_shim_network* instance();

    // Commands that may wait for the broker at a time; more are refused.
    static constexpr std::size_t commandsWaitingLimit = 10000;

    // A client of its own (tests, benchmarks); it connects at once. A
    // non-empty `problem` (a bad setting) is written and nothing connects.
    explicit velk_shim_network(const velk_shim_broker& broker, const QString& problem = {});
    ~velk_shim_network() override;

    // ccClient
    void routerCrosspoint(int device, int source, int destination, const char* text, bool flag) override;
    void infoWrite(int device, int index, const char* text, bool flag) override;
    void gpiSwitch(int device, int index, bool state, bool flag) override;
    bool databaseName(int device, int index, int database, std::string& name) override;
    int databaseIndex(int device, int database, const char* name) override;
    bool databaseModify(int device, int index, int database, const char* text, bool flag, bool notify) override;

    // velk_dll_client_shim
    bool reg(IccClientCallback* callback, int device, int first, int last, int option) override;
    void unreg(IccClientCallback* callback, int device, int option) override;
    void routerPoll(int device, int first, int last, bool flag) override;
    void infoPoll(int device, int first, int last, bool flag) override;
    void gpiPoll(int device, int first, int last, bool flag) override;

    // Waits until the client holds the facility's state (after the first
    // connection, or after a reconnection); false when the time ran out.
    bool waitSynchronised(int timeoutMs);
    // Waits until the service has applied every command this client sent so
    // far and every change published before that answer has been delivered to
    // the callbacks; false when the time ran out (also when the service is not
    // on the broker: nobody answers). Not from inside a callback.
    bool flush(int timeoutMs = 10000);
    // Changes waiting for the delivery thread.
    std::size_t queuedChanges() { return m_delivery.queued(); }
    // Ends the session and the delivery thread; nothing is delivered
    // afterwards. Commands still on their way get a few seconds to reach the
    // broker; those that do not are counted in one line.
    void stop();

private:
    struct pendingValue
    {
        velk_shim_wire::Item item;
        velk_shim_wire::Value value;
    };

    // Network thread.
    void connected();
    void lost();
    void refused(const QString& reason);
    void untrusted(const QString& reason);
    void message(const std::string& topic, const std::string& payload);
    void synchronised();  // m_lock held
    void applyFacility(const velk_shim_wire::Facility& facility);  // m_lock held
    void applyValue(const velk_shim_wire::Item& item, const velk_shim_wire::Value& value);  // m_lock held
    void post(const velk_shim_wire::Item& item, const velk_shim_device& d, bool notify);  // m_lock held

    // Callers' threads.
    // The device as the copy has it; null when unknown or no facility is known yet.
    const velk_shim_device* device(int number) const;  // m_lock held
    void send(const char* operation, const velk_shim_wire::Item& item, const QString& problem, int value,
              const std::string& text, bool notify);
    void poll(velk_shim_change::Kind kind, const char* operation, int device, int first, int last);
    std::string nextToken(char kind);

    const std::string m_clientId;

    std::mutex m_lock;  // everything below up to m_delivery; taken before the delivery queue's lock
    std::condition_variable m_changed;  // waitSynchronised, flush
    uint64_t m_start = 0;               // the service run the copy follows; 0: none yet
    std::map<int, std::unique_ptr<velk_shim_device>> m_devices;
    std::map<velk_shim_wire::Item, uint64_t> m_sequences;  // the number of each value the copy holds
    bool m_connectedOnce = false;
    bool m_synchronised = false;
    bool m_refused = false;  // the broker turned the login away: no state will come
    bool m_lostLineWritten = false;
    std::string m_resyncToken;               // awaited while reading the retained state
    std::vector<pendingValue> m_resync;      // values read meanwhile
    std::unique_ptr<velk_shim_wire::Facility> m_resyncFacility;
    uint64_t m_flushAnswered = 0;  // the highest flush token the service answered

    // Numbering and handing over in one step: the service applies a client's
    // commands in the order of their numbers only.
    std::mutex m_sendLock;  // the five below
    uint64_t m_commandNumber;  // from the microseconds since 1970 at the start
    bool m_waitLineWritten = false;
    bool m_refusedLineWritten = false;
    std::size_t m_waited = 0;   // queued while the broker was away
    std::size_t m_refusedWhileAway = 0;
    std::atomic<uint64_t> m_tokenNumber{0};

    velk_shim_delivery m_delivery;
    velk_shim_mqtt m_mqtt;  // last: its thread ends before the rest goes
};
