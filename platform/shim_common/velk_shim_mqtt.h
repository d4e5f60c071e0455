#pragma once
// One MQTT session with the broker, kept up by a network thread of its own:
// it connects, reconnects by itself after a loss (2 s, growing to 10 s between
// tries) and gives up only when the broker refuses the login or fails the TLS
// check: TLS 1.2 at least, a certificate signed by the facility's CA that
// holds the host name the session connects to.
//
// Thread contract: every handler runs on the session's network thread, one at
// a time, in the order the broker sent; a handler may publish and subscribe.
// publish and subscribe may be called from any thread; QoS 1 messages
// published while the connection is down wait in the library and go out,
// in order, when it is back. The session counts the messages the broker has
// not acknowledged yet. stop() must not be called from a handler.

#include "velk_shim_broker.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <deque>
#include <thread>
#include <string>

struct mosquitto;

class velk_shim_mqtt
{
public:
    struct Handlers
    {
        std::function<void()> connected;  // after every successful connection
        std::function<void()> lost;       // the connection broke; reconnecting
        std::function<void(const QString& reason)> refused;  // the broker turned the login away
        std::function<void(const std::string& topic, const std::string& payload)> message;
        std::function<void(const QString& reason)> untrusted;  // the broker failed the TLS check
    };

    // cleanSession false: the broker keeps the subscriptions and queues QoS 1
    // messages while this client is away (as long as the broker itself runs).
    // `inflight`: how many messages may wait for the broker's acknowledgement
    // before the next is held back; 0 for no bound.
    velk_shim_mqtt(const velk_shim_broker& broker, const std::string& clientId, bool cleanSession, Handlers handlers,
                   int inflight = 100);
    ~velk_shim_mqtt();
    velk_shim_mqtt(const velk_shim_mqtt&) = delete;
    velk_shim_mqtt& operator=(const velk_shim_mqtt&) = delete;

    // Tries again every `seconds` after a loss, before start(): the facility
    // service comes back to a restarted broker before the workstations'
    // sessions, so what they send at once finds its subscription there.
    void reconnectEvery(unsigned seconds);

    // Starts the network thread and the first connection; false, with the
    // reason, when the session cannot even begin.
    bool start(QString* problem);
    // Waits up to `drainMs` for the broker to acknowledge the commands
    // published so far while connected, then disconnects and ends the network
    // thread; no handler runs afterwards. Returns how many commands the broker
    // never acknowledged: they are lost with the session.
    std::size_t stop(int drainMs = 0);

    enum Published {
        Refused,  // not taken at all (too long, no session)
        Sent,     // on its way
        Queued,   // no connection: it waits in the library and goes out on reconnection
    };
    // `command`: counted in unsentCommands() until the broker acknowledges it.
    Published publish(const std::string& topic, const std::string& payload, bool retain, bool command = false);
    bool subscribe(const std::string& filter);

    // Commands published that the broker has not acknowledged yet.
    std::size_t unsentCommands();
    bool connected() const { return m_connected; }

    const velk_shim_broker& broker() const { return m_broker; }

private:
    static void onConnect(mosquitto*, void* self, int result);
    static void onDisconnect(mosquitto*, void* self, int result);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    velk_shim_broker m_broker;
    Handlers m_handlers;
    mosquitto* m_session = nullptr;
    void run();  // the network thread

    bool m_running = false;
    int m_firstRetry = 2;  // seconds after a loss, doubling up to m_lastRetry
    int m_lastRetry = 10;     // start() and stop() only
    std::atomic<bool> m_connected{false};
    QString m_setupProblem;     // TLS could not be set up
    bool m_untrusted = false;   // network thread: the TLS check failed, said once
    std::atomic<bool> m_gaveUp{false};        // refused or untrusted: no more tries
    std::atomic<bool> m_connectedNow{false};  // a connection was made: the delay starts again
    std::atomic<bool> m_stopping{false};
    std::mutex m_waitLock;  // with m_wake: the wait between tries
    std::condition_variable m_wake;
    std::thread m_thread;

    std::mutex m_sentLock;  // the three below
    std::condition_variable m_acknowledged;
    // Per message id, oldest first (ids come round again while many wait):
    // whether it is a command.
    std::map<int, std::deque<bool>> m_unacknowledged;
    std::map<int, int> m_earlyAcknowledged;  // acknowledged before publish() had noted the id
    std::size_t m_unsentCommands = 0;
};
