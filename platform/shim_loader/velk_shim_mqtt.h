#pragma once
// One MQTT session with the broker, kept up by the library's network thread:
// it connects, reconnects by itself after a loss (1 s, growing to 10 s between
// tries) and gives up only when the broker refuses the login.
//
// Thread contract: every handler runs on the session's network thread, one at
// a time, in the order the broker sent; a handler may publish and subscribe.
// publish and subscribe may be called from any thread; QoS 1 messages
// published while the connection is down wait in the library and go out,
// in order, when it is back. stop() must not be called from a handler.

#include "velk_shim_broker.h"

#include <QString>
#include <functional>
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
    };

    // cleanSession false: the broker keeps the subscriptions and queues QoS 1
    // messages while this client is away (as long as the broker itself runs).
    velk_shim_mqtt(const velk_shim_broker& broker, const std::string& clientId, bool cleanSession, Handlers handlers);
    ~velk_shim_mqtt();
    velk_shim_mqtt(const velk_shim_mqtt&) = delete;
    velk_shim_mqtt& operator=(const velk_shim_mqtt&) = delete;

    // Starts the network thread and the first connection; false, with the
    // reason, when the session cannot even begin.
    bool start(QString* problem);
    // Disconnects and ends the network thread; no handler runs afterwards.
    void stop();

    bool publish(const std::string& topic, const std::string& payload, bool retain);
    bool subscribe(const std::string& filter);

    const velk_shim_broker& broker() const { return m_broker; }

private:
    static void onConnect(mosquitto*, void* self, int result);
    static void onDisconnect(mosquitto*, void* self, int result);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);

    velk_shim_broker m_broker;
    Handlers m_handlers;
    mosquitto* m_session = nullptr;
    bool m_running = false;
};
