#include "velk_shim_mqtt.h"

#include <dlfcn.h>
#include <mosquitto.h>
#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// The MQTT library is opened when the first session is made, not when the
// process starts: a host on the embedded facility never maps it, nor the TLS
// libraries it brings.
struct mosquittoLibrary
{
    bool loaded = false;
    QString problem;
    decltype(&::mosquitto_lib_init) lib_init = nullptr;
    decltype(&::mosquitto_connack_string) connack_string = nullptr;
    decltype(&::mosquitto_strerror) strerror = nullptr;
    decltype(&::mosquitto_new) create = nullptr;
    decltype(&::mosquitto_destroy) destroy = nullptr;
    decltype(&::mosquitto_connect_callback_set) connect_callback_set = nullptr;
    decltype(&::mosquitto_disconnect_callback_set) disconnect_callback_set = nullptr;
    decltype(&::mosquitto_message_callback_set) message_callback_set = nullptr;
    decltype(&::mosquitto_publish_callback_set) publish_callback_set = nullptr;
    decltype(&::mosquitto_int_option) int_option = nullptr;
    decltype(&::mosquitto_max_inflight_messages_set) max_inflight_messages_set = nullptr;
    decltype(&::mosquitto_username_pw_set) username_pw_set = nullptr;
    decltype(&::mosquitto_connect_async) connect_async = nullptr;
    decltype(&::mosquitto_threaded_set) threaded_set = nullptr;
    decltype(&::mosquitto_loop) loop = nullptr;
    decltype(&::mosquitto_reconnect) reconnect = nullptr;
    decltype(&::mosquitto_disconnect) disconnect = nullptr;
    decltype(&::mosquitto_publish) publish = nullptr;
    decltype(&::mosquitto_subscribe) subscribe = nullptr;
    decltype(&::mosquitto_tls_set) tls_set = nullptr;
    decltype(&::mosquitto_tls_opts_set) tls_opts_set = nullptr;
    decltype(&::mosquitto_tls_insecure_set) tls_insecure_set = nullptr;
    decltype(&::mosquitto_log_callback_set) log_callback_set = nullptr;
};

template<typename Function>
bool resolve(void* handle, const char* name, Function* function, QString* problem)
{
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!*function && problem->isEmpty())
        *problem = QStringLiteral("the MQTT library has no %1").arg(QLatin1String(name));
    return *function != nullptr;
}

// Opened and initialised once per process; the library stays for its life.
const mosquittoLibrary& library()
{
    static const mosquittoLibrary opened = [] {
        mosquittoLibrary l;
        void* handle = dlopen(VELK_MOSQUITTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            l.problem = QStringLiteral("cannot load the MQTT library: %1").arg(QString::fromLocal8Bit(dlerror()));
            return l;
        }
        bool all = resolve(handle, "mosquitto_lib_init", &l.lib_init, &l.problem);
        all &= resolve(handle, "mosquitto_connack_string", &l.connack_string, &l.problem);
        all &= resolve(handle, "mosquitto_strerror", &l.strerror, &l.problem);
        all &= resolve(handle, "mosquitto_new", &l.create, &l.problem);
        all &= resolve(handle, "mosquitto_destroy", &l.destroy, &l.problem);
        all &= resolve(handle, "mosquitto_connect_callback_set", &l.connect_callback_set, &l.problem);
        all &= resolve(handle, "mosquitto_disconnect_callback_set", &l.disconnect_callback_set, &l.problem);
        all &= resolve(handle, "mosquitto_message_callback_set", &l.message_callback_set, &l.problem);
        all &= resolve(handle, "mosquitto_publish_callback_set", &l.publish_callback_set, &l.problem);
        all &= resolve(handle, "mosquitto_int_option", &l.int_option, &l.problem);
        all &= resolve(handle, "mosquitto_max_inflight_messages_set", &l.max_inflight_messages_set, &l.problem);
        all &= resolve(handle, "mosquitto_username_pw_set", &l.username_pw_set, &l.problem);
        all &= resolve(handle, "mosquitto_connect_async", &l.connect_async, &l.problem);
        all &= resolve(handle, "mosquitto_threaded_set", &l.threaded_set, &l.problem);
        all &= resolve(handle, "mosquitto_loop", &l.loop, &l.problem);
        all &= resolve(handle, "mosquitto_reconnect", &l.reconnect, &l.problem);
        all &= resolve(handle, "mosquitto_disconnect", &l.disconnect, &l.problem);
        all &= resolve(handle, "mosquitto_publish", &l.publish, &l.problem);
        all &= resolve(handle, "mosquitto_subscribe", &l.subscribe, &l.problem);
        all &= resolve(handle, "mosquitto_tls_set", &l.tls_set, &l.problem);
        all &= resolve(handle, "mosquitto_tls_opts_set", &l.tls_opts_set, &l.problem);
        all &= resolve(handle, "mosquitto_tls_insecure_set", &l.tls_insecure_set, &l.problem);
        all &= resolve(handle, "mosquitto_log_callback_set", &l.log_callback_set, &l.problem);
        if (all) {
            l.lib_init();
            l.loaded = true;
        }
        return l;
    }();
    return opened;
}

QString connectionReason(int result)
{
    return QString::fromUtf8(library().connack_string(result));
}
}

velk_shim_mqtt::velk_shim_mqtt(const velk_shim_broker& broker, const std::string& clientId, bool cleanSession,
                               Handlers handlers, int inflight)
    : m_broker(broker)
    , m_handlers(std::move(handlers))
{
    if (!library().loaded)
        return;
    m_session = library().create(clientId.c_str(), cleanSession, this);
    if (!m_session)
        return;
    library().connect_callback_set(m_session, &velk_shim_mqtt::onConnect);
    library().disconnect_callback_set(m_session, &velk_shim_mqtt::onDisconnect);
    library().message_callback_set(m_session, &velk_shim_mqtt::onMessage);
    library().publish_callback_set(m_session, &velk_shim_mqtt::onPublish);
    // The network thread is this class's own (run()).
    library().threaded_set(m_session, true);
    // Changes are small and many: send each at once.
    library().int_option(m_session, MOSQ_OPT_TCP_NODELAY, 1);
    library().max_inflight_messages_set(m_session, unsigned(std::max(0, inflight)));
    library().username_pw_set(m_session, m_broker.user.c_str(), m_broker.password.c_str());
    library().log_callback_set(m_session, &velk_shim_mqtt::onLog);
    if (m_broker.plain)
        return;
    // The broker must prove it is the facility's: its certificate signed by the
    // facility's CA and holding the name connected to; TLS 1.2 at least.
    int result = library().tls_set(m_session, m_broker.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (result == MOSQ_ERR_SUCCESS)
        result = library().tls_opts_set(m_session, 1, "tlsv1.2", nullptr);
    if (result == MOSQ_ERR_SUCCESS)
        result = library().tls_insecure_set(m_session, false);
    if (result != MOSQ_ERR_SUCCESS)
        m_setupProblem = QStringLiteral("cannot use the CA file %1 for TLS: %2")
                             .arg(QString::fromStdString(m_broker.caFile), QString::fromUtf8(library().strerror(result)));
}

velk_shim_mqtt::~velk_shim_mqtt()
{
    stop();
    if (m_session)
        library().destroy(m_session);
}

bool velk_shim_mqtt::start(QString* problem)
{
    if (!m_session) {
        *problem = library().loaded ? QStringLiteral("cannot create an MQTT session") : library().problem;
        return false;
    }
    if (!m_setupProblem.isEmpty()) {
        *problem = m_setupProblem;
        return false;
    }
    // Asynchronous: a broker that is not there yet is tried again and again.
    const int connecting = library().connect_async(m_session, m_broker.host.c_str(), m_broker.port, 10);
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    m_running = true;
    if (connecting != MOSQ_ERR_SUCCESS) {
        // No connection attempt could be made (no such host, say): the network
        // thread tries again after the reconnect delay.
        *problem = QString::fromUtf8(library().strerror(connecting));
    }
    return true;
}

void velk_shim_mqtt::run()
{
    // The library's own loop ends for good at a TLS error, which a broker
    // that goes away in the middle of a handshake gives: this one tries again
    // after every loss, 2 s growing to 10 s between tries (or as set), until
    // stopped or until the broker refused the login or failed the TLS check.
    int delay = m_firstRetry;
    while (!m_stopping) {
        const int result = library().loop(m_session, 200, 1);
        if (result == MOSQ_ERR_SUCCESS) {
            if (m_connectedNow.exchange(false))
                delay = m_firstRetry;
            continue;
        }
        if (m_stopping || m_gaveUp)
            break;
        {
            std::unique_lock<std::mutex> lock(m_waitLock);
            if (m_wake.wait_for(lock, std::chrono::seconds(delay), [this] { return m_stopping.load(); }))
                break;
        }
        delay = std::min(delay * 2, m_lastRetry);
        library().reconnect(m_session);
    }
}

void velk_shim_mqtt::reconnectEvery(unsigned seconds)
{
    m_firstRetry = m_lastRetry = int(std::max(1u, seconds));
}

std::size_t velk_shim_mqtt::stop(int drainMs)
{
    if (!m_running)
        return 0;
    {
        std::unique_lock<std::mutex> lock(m_sentLock);
        if (m_connected)
            m_acknowledged.wait_for(lock, std::chrono::milliseconds(drainMs),
                                    [&] { return m_unsentCommands == 0 || !m_connected; });
    }
    m_running = false;
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_stopping = true;
    }
    m_wake.notify_all();
    library().disconnect(m_session);
    m_thread.join();
    return unsentCommands();
}

velk_shim_mqtt::Published velk_shim_mqtt::publish(const std::string& topic, const std::string& payload, bool retain,
                                                  bool command)
{
    if (!m_session)
        return Refused;
    int id = 0;
    const int result =
        library().publish(m_session, &id, topic.c_str(), int(payload.size()), payload.data(), 1, retain);
    // Without a connection the library keeps a QoS 1 message and sends it
    // once the session is back, which the result does not say.
    if (result != MOSQ_ERR_SUCCESS && result != MOSQ_ERR_NO_CONN)
        return Refused;
    std::lock_guard<std::mutex> lock(m_sentLock);
    const auto early = m_earlyAcknowledged.find(id);
    if (early != m_earlyAcknowledged.end()) {
        if (--early->second == 0)
            m_earlyAcknowledged.erase(early);
    } else {
        m_unacknowledged[id].push_back(command);
        m_unsentCommands += command ? 1 : 0;
    }
    return result == MOSQ_ERR_SUCCESS ? Sent : Queued;
}

std::size_t velk_shim_mqtt::unsentCommands()
{
    std::lock_guard<std::mutex> lock(m_sentLock);
    return m_unsentCommands;
}

void velk_shim_mqtt::onPublish(mosquitto*, void* self, int id)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    std::lock_guard<std::mutex> lock(mqtt->m_sentLock);
    const auto found = mqtt->m_unacknowledged.find(id);
    if (found == mqtt->m_unacknowledged.end()) {
        // publish() has not returned yet.
        ++mqtt->m_earlyAcknowledged[id];
        return;
    }
    mqtt->m_unsentCommands -= found->second.front() ? 1 : 0;
    found->second.pop_front();
    if (found->second.empty())
        mqtt->m_unacknowledged.erase(found);
    mqtt->m_acknowledged.notify_all();
}

bool velk_shim_mqtt::subscribe(const std::string& filter)
{
    return m_session && library().subscribe(m_session, nullptr, filter.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

void velk_shim_mqtt::onConnect(mosquitto* session, void* self, int result)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    if (result == 0) {
        mqtt->m_connected = true;
        mqtt->m_connectedNow = true;
        if (mqtt->m_handlers.connected)
            mqtt->m_handlers.connected();
        return;
    }
    // A login the broker refused stays refused: do not knock again.
    mqtt->m_gaveUp = true;
    library().disconnect(session);
    if (mqtt->m_handlers.refused)
        mqtt->m_handlers.refused(connectionReason(result));
}

void velk_shim_mqtt::onDisconnect(mosquitto*, void* self, int result)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    {
        std::lock_guard<std::mutex> lock(mqtt->m_sentLock);
        mqtt->m_connected = false;
        mqtt->m_acknowledged.notify_all();
    }
    // 0: this side asked for it (stop, or a refused login).
    if (result != 0 && mqtt->m_handlers.lost)
        mqtt->m_handlers.lost();
}

void velk_shim_mqtt::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    if (!mqtt->m_handlers.message || !message->topic)
        return;
    const std::string payload(static_cast<const char*>(message->payload), size_t(message->payloadlen));
    mqtt->m_handlers.message(message->topic, payload);
}

void velk_shim_mqtt::onLog(mosquitto*, void* self, int level, const char* text)
{
    auto* mqtt = static_cast<velk_shim_mqtt*>(self);
    if (level != MOSQ_LOG_ERR || !text || mqtt->m_untrusted || mqtt->m_broker.plain)
        return;
    // The library says a failed TLS check only in its log: the name check
    // first, then the verification that it made fail.
    const QString line = QString::fromUtf8(text);
    QString reason;
    if (line.contains(QLatin1String("host name verification failed")))
        reason = QStringLiteral("its certificate does not hold the name %1").arg(QString::fromStdString(mqtt->m_broker.host));
    else if (line.contains(QLatin1String("certificate verify failed")))
        reason = QStringLiteral("its certificate is not signed by the facility's CA in %1")
                     .arg(QString::fromStdString(mqtt->m_broker.caFile));
    else
        return;  // a broken connection, say: tried again as any loss is
    // Said once; the failed handshake ends the loop, and run() tries no more.
    mqtt->m_untrusted = true;
    mqtt->m_gaveUp = true;
    if (mqtt->m_handlers.untrusted)
        mqtt->m_handlers.untrusted(reason);
}
