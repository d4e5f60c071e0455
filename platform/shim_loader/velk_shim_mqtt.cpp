/*
 * Wraps one libmosquitto session: the constructor creates and configures it, start() launches the
 * library's network thread and stop() ends it. The library gets `this` as its user pointer, and
 * the static callbacks turn it back into the object whose handlers they call. The session is null
 * if creation failed, so start, publish and subscribe check it first.
 */
#include "velk_shim_mqtt.h"

#include <mosquitto.h>
#include <mutex>

namespace {
void initialiseLibrary()
{
    static std::once_flag once;
    // The library must be initialised before any other call to it; call_once keeps concurrent
    // first constructions from doing it twice.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString connectionReason(int result)
{
    return QString::fromUtf8(mosquitto_connack_string(result));
}
}

velk_shim_mqtt::velk_shim_mqtt(const velk_shim_broker& broker, const std::string& clientId, bool cleanSession,
                               Handlers handlers)
    : m_broker(broker)
    , m_handlers(std::move(handlers))
{
    initialiseLibrary();
    m_session = mosquitto_new(clientId.c_str(), cleanSession, this);
    // Without a session the object still exists: start() reports the failure, publish and
    // subscribe return false.
    if (!m_session)
        return;
    mosquitto_connect_callback_set(m_session, &velk_shim_mqtt::onConnect);
    mosquitto_disconnect_callback_set(m_session, &velk_shim_mqtt::onDisconnect);
    mosquitto_message_callback_set(m_session, &velk_shim_mqtt::onMessage);
    mosquitto_reconnect_delay_set(m_session, 1, 10, true);
    // Changes are small and many: send each at once.
    mosquitto_int_option(m_session, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(m_session, 100);
    mosquitto_username_pw_set(m_session, m_broker.user.c_str(), m_broker.password.c_str());
}

velk_shim_mqtt::~velk_shim_mqtt()
{
    // The network thread uses the session, so it has to end before the session is destroyed.
    stop();
    if (m_session)
        mosquitto_destroy(m_session);
}

bool velk_shim_mqtt::start(QString* problem)
{
    if (!m_session) {
        *problem = QStringLiteral("cannot create an MQTT session");
        return false;
    }
    // Asynchronous: a broker that is not there yet is tried again and again.
    const int connecting = mosquitto_connect_async(m_session, m_broker.host.c_str(), m_broker.port, 10);
    const int looping = mosquitto_loop_start(m_session);
    if (looping != MOSQ_ERR_SUCCESS) {
        *problem = QString::fromUtf8(mosquitto_strerror(looping));
        return false;
    }
    // Set even when the first connection failed, because the thread runs and stop() must end it.
    m_running = true;
    if (connecting != MOSQ_ERR_SUCCESS) {
        // No connection attempt could be made (no such host, say): the network
        // thread tries again after the reconnect delay.
        *problem = QString::fromUtf8(mosquitto_strerror(connecting));
    }
    return true;
}

void velk_shim_mqtt::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Disconnecting first lets the network loop finish; loop_stop without force joins the thread
    // and would otherwise wait on.
    mosquitto_disconnect(m_session);
    mosquitto_loop_stop(m_session, false);
}

bool velk_shim_mqtt::publish(const std::string& topic, const std::string& payload, bool retain)
{
    // The payload goes with its length, so it may contain zero bytes. True means the library
    // accepted the message, not that the broker has it.
    return m_session
           && mosquitto_publish(m_session, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1, retain)
                  == MOSQ_ERR_SUCCESS;
}

bool velk_shim_mqtt::subscribe(const std::string& filter)
{
    return m_session && mosquitto_subscribe(m_session, nullptr, filter.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

void velk_shim_mqtt::onConnect(mosquitto* session, void* self, int result)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    if (result == 0) {
        if (mqtt->m_handlers.connected)
            mqtt->m_handlers.connected();
        return;
    }
    // A login the broker refused stays refused: do not knock again.
    mosquitto_disconnect(session);
    if (mqtt->m_handlers.refused)
        mqtt->m_handlers.refused(connectionReason(result));
}

void velk_shim_mqtt::onDisconnect(mosquitto*, void* self, int result)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    // 0: this side asked for it (stop, or a refused login).
    if (result != 0 && mqtt->m_handlers.lost)
        mqtt->m_handlers.lost();
}

void velk_shim_mqtt::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    if (!mqtt->m_handlers.message || !message->topic)
        return;
    // The library frees the message after the callback, so the handler gets a copy.
    const std::string payload(static_cast<const char*>(message->payload), size_t(message->payloadlen));
    mqtt->m_handlers.message(message->topic, payload);
}
