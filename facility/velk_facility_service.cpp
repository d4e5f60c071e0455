/*
 * Connects the device state to the broker. Each state change goes out through the publisher given
 * to m_state, and incoming messages reach message(), which answers sync requests and hands
 * commands with a new number to the state. start() runs the drivers before the session, and stop()
 * ends the session before the drivers. connected() subscribes and publishes the whole state again
 * after every connection.
 */
#include "velk_facility_service.h"

#include <QDebug>
#include <chrono>

using namespace velk_shim_wire;

namespace {
void writeLine(const QString& line)
{
    qDebug().noquote() << QStringLiteral("velk-facility: ") + line;
}

// This run's number: microseconds since 1970, above every number an earlier run gave.
uint64_t runStart()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

const char* const velk_facility_service::login = "facility";

velk_facility_service::velk_facility_service(const velk_shim_broker& broker)
    : m_state(runStart(), [this](const std::string& topic, const std::string& payload) {
        // m_mqtt is built after m_state, so this must not run during m_state's construction; that
        // constructor only records values and publishes none.
        m_mqtt.publish(topic, payload, true);
    })
    , m_mqtt(broker, "velk-facility", false,
             {[this] { connected(); },
              [this] {
                  if (!m_lostLineWritten)
                      writeLine(QStringLiteral("lost the broker at %1; reconnecting").arg(m_mqtt.broker().address()));
                  m_lostLineWritten = true;
              },
              [this](const QString& reason) {
                  writeLine(QStringLiteral("the broker at %1 refused the login of %2: %3")
                                .arg(m_mqtt.broker().address(), QString::fromStdString(m_mqtt.broker().user), reason));
                  m_refused = true;
              },
              [this](const std::string& topic, const std::string& payload) { message(topic, payload); }})
{
}

velk_facility_service::~velk_facility_service()
{
    stop();
}

bool velk_facility_service::start(QString* problem)
{
    // The drivers learn their starting routes before any command can arrive. What they report
    // before the connection is recorded in the state and goes out with publishAll().
    m_state.startDrivers();
    QString trouble;
    if (!m_mqtt.start(&trouble)) {
        *problem = trouble;
        return false;
    }
    if (!trouble.isEmpty())
        writeLine(QStringLiteral("the broker at %1 does not answer yet (%2); trying again")
                      .arg(m_mqtt.broker().address(), trouble));
    return true;
}

void velk_facility_service::stop()
{
    // Ends the session first, so that no command reaches a driver that has stopped.
    m_mqtt.stop();
    m_state.stopDrivers();
}

void velk_facility_service::connected()
{
    m_mqtt.subscribe(commandFilter);
    const size_t values = m_state.publishAll();
    writeLine(QStringLiteral("%1 the broker at %2; published %3 devices and %4 values")
                  .arg(m_lostLineWritten ? QStringLiteral("reconnected to") : QStringLiteral("connected to"),
                       m_mqtt.broker().address())
                  .arg(m_state.devices().size())
                  .arg(values));
    m_lostLineWritten = false;
}

void velk_facility_service::message(const std::string& topic, const std::string& payload)
{
    std::string user;
    if (parseSyncRequestTopic(topic, &user)) {
        // Answered after everything that came before it was applied and published.
        if (isPlainName(payload))
            m_mqtt.publish(syncTopic(user), payload, false);
        return;
    }
    Item item;
    Command command;
    if (!parseCommandTopic(topic, &user, &item) || !parseCommand(item, payload, &command)) {
        writeLine(QStringLiteral("ignored a malformed command on %1").arg(QString::fromStdString(topic)));
        return;
    }
    command.user = user;
    // A command sent again after a reconnection, or overtaken by a resend, is
    // applied once. Clients are told apart by login and name: a login can
    // publish below its own name only.
    uint64_t& last = m_lastCommand[user + ' ' + command.client];
    // A client not seen before starts at 0, so its numbers must begin at 1 or higher. After 7, a
    // second 7 or a late 5 is dropped and 8 is applied.
    if (command.number <= last)
        return;
    // Noted before the command is applied, so one the state refuses is not tried again when it is
    // resent.
    last = command.number;
    const QString problem = m_state.apply(command);
    if (!problem.isEmpty())
        writeLine(problem + QStringLiteral(" (from %1, %2)").arg(QString::fromStdString(user), QString::fromStdString(command.client)));
}
