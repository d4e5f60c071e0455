/*
 * Keeps a local copy of a facility's devices in step with a service behind an MQTT broker and
 * passes changes to registered callbacks. Commands are checked against the copy, once there is
 * one, and published; the copy moves only when state arrives through message(). After each
 * connection incoming state is held until the client's own token returns, then synchronised()
 * applies it in sequence order. m_lock guards the copy and the synchronisation state, m_sendLock
 * the command numbers and counters; synchronised() takes the second while holding the first, so
 * never nest them the other way.
 */
#include "velk_shim_network.h"
#include "velk_shim_checks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace velk_shim_wire;

namespace {
void writeLine(const QString& line)
{
    qDebug().noquote() << QStringLiteral("velk_shim_loader: ") + line;
}

void writeProblem(const QString& problem)
{
    if (!problem.isEmpty())
        writeLine(problem);
}

// The client's name on the broker: unique per user, machine, process and client.
std::string clientName(const velk_shim_broker& broker)
{
    static std::atomic<int> clients{0};
    std::string name = "velk-" + broker.user + '-' + QSysInfo::machineHostName().toStdString() + '-'
                       + std::to_string(QCoreApplication::applicationPid()) + '-' + std::to_string(++clients);
    // A user or machine name may hold characters that isPlainName refuses; each such character
    // becomes '_', which keeps the length.
    for (char& c : name) {
        if (!isPlainName(std::string(1, c)))
            c = '_';
    }
    return name;
}

velk_shim_change::Kind changeKind(Kind kind)
{
    switch (kind) {
    case Router:
        return velk_shim_change::Router;
    case Info:
        return velk_shim_change::Info;
    case Gpi:
        return velk_shim_change::Gpi;
    case Name:
        break;
    }
    return velk_shim_change::Database;
}

// Whether the device has the index the item names.
bool holds(const velk_shim_device& d, const Item& item)
{
    switch (item.kind) {
    case Router:
        return d.hasDestination(item.index);
    case Info:
    case Gpi:
        return velk_shim_device::hasSlot(item.index);
    case Name:
        break;
    }
    return d.hasEntry(item.database, item.index);
}

// Sets the item's value in the device; false when the device cannot hold it.
bool store(velk_shim_device& d, const Item& item, const Value& value)
{
    switch (item.kind) {
    case Router:
        // Source 0 is taken on a device that has no sources, matching what startingValue() gives
        // there. Any other number has to pass hasSource; on false the route stays as it was.
        if (!d.hasSource(value.number) && !(d.sources() == 0 && value.number == 0))
            return false;
        d.setRoute(item.index, value.number);
        return true;
    case Info:
        d.setInfo(item.index, value.text);
        return true;
    case Gpi:
        d.setGpi(item.index, value.number != 0);
        return true;
    case Name:
        break;
    }
    d.setName(item.database, item.index, value.text);
    return true;
}

// The item as a new run of the service starts it.
Value startingValue(const velk_shim_device& d, const Item& item)
{
    Value value;
    // A router destination starts on source 1 if the device has sources, otherwise on 0; the other
    // kinds keep the defaults of Value.
    if (item.kind == Router)
        value.number = d.sources() > 0 ? 1 : 0;
    return value;
}

// Before the facility is known: no device holds a longer text.
QString checkedText(const char* operation, int device, const std::string& text)
{
    static const velk_shim_device largest(0, 0, velk_shim_device::largestTextLength);
    return velk_shim_checks::text(operation, device, largest, text);
}

// Compares GPI numbers as on or off, so 1 and 5 count as the same state, just as store() keeps
// them.
bool sameValue(const velk_shim_device& d, const Item& item, const Value& value)
{
    switch (item.kind) {
    case Router:
        return d.route(item.index) == value.number;
    case Info:
        return d.info(item.index) == value.text;
    case Gpi:
        return d.gpi(item.index) == (value.number != 0);
    case Name:
        break;
    }
    return d.name(item.database, item.index) == value.text;
}
}  // namespace

velk_shim_network* velk_shim_network::instance()
{
    // Never freed: callers keep it for the life of the process. Its threads
    // are stopped when the process exits.
    static velk_shim_network* client = [] {
        velk_shim_broker broker;
        const QString problem = velk_shim_broker::fromEnvironment(&broker);
        auto* created = new velk_shim_network(broker, problem);
        std::atexit([] { velk_shim_network::instance()->stop(); });
        // Gives the first caller a filled copy if the broker answers in time. Other threads' first
        // calls wait too, as the static is still being initialised, for up to 5 seconds; a refusal
        // ends the wait sooner. After a configuration problem no connection was started, so there
        // is nothing to wait for.
        if (problem.isEmpty() && !created->waitSynchronised(5000))
            writeLine(QStringLiteral("no facility state from the broker at %1 yet; going on without it")
                          .arg(broker.address()));
        return created;
    }();
    return client;
}

velk_shim_network::velk_shim_network(const velk_shim_broker& broker, const QString& problem)
    : m_clientId(clientName(broker))
    // Above every number an earlier client of the same name gave, so that the
    // service, which remembers them across its restarts, takes these.
    , m_commandNumber(uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count()))
    , m_mqtt(broker, m_clientId, true,
             {[this] { connected(); }, [this] { lost(); }, [this](const QString& reason) { refused(reason); },
              [this](const std::string& topic, const std::string& payload) { message(topic, payload); },
              [this](const QString& reason) { untrusted(reason); }})
{
    if (!problem.isEmpty()) {
        writeLine(problem);
        return;
    }
    if (broker.plain)
        writeLine(QStringLiteral("connecting to the broker at %1 without TLS (tls=off): the login and every "
                                 "command cross the network in the clear")
                      .arg(broker.address()));
    QString trouble;
    // start() comes last because from then on handlers run on the network thread and use the
    // members. It can return true with a reason in `trouble`: the first attempt failed but the
    // thread keeps trying, hence the two messages.
    if (!m_mqtt.start(&trouble))
        writeLine(QStringLiteral("cannot reach the broker at %1: %2").arg(broker.address(), trouble));
    else if (!trouble.isEmpty())
        writeLine(QStringLiteral("the broker at %1 does not answer yet (%2); trying again").arg(broker.address(), trouble));
}

velk_shim_network::~velk_shim_network()
{
    stop();
}

void velk_shim_network::stop()
{
    // The session ends first, so that no handler posts into m_delivery once its thread is stopped.
    // The result is the number of commands still unsent, which is only reported.
    const std::size_t unsent = m_mqtt.stop(5000);
    if (unsent > 0)
        writeLine(QStringLiteral("ending with %1 commands the broker at %2 never took; they are not carried out")
                      .arg(unsent)
                      .arg(m_mqtt.broker().address()));
    m_delivery.stop();
}

// The letter separates resync ('R') from flush ('F') tokens. Both draw on one counter, so flush
// numbers rise but may skip some.
std::string velk_shim_network::nextToken(char kind)
{
    return kind + m_clientId + '.' + std::to_string(++m_tokenNumber);
}

// --- network thread ---------------------------------------------------------

void velk_shim_network::connected()
{
    const velk_shim_broker& broker = m_mqtt.broker();
    std::string token;
    {
        // The token is set before subscribing, so that the first retained message already finds it
        // and is held in m_resync. What an interrupted resync had collected is dropped, since the
        // broker sends the retained state again. The lock is released before the calls into the
        // session.
        std::lock_guard<std::mutex> lock(m_lock);
        m_synchronised = false;
        m_resync.clear();
        m_resyncFacility.reset();
        m_resyncToken = token = nextToken('R');
    }
    // The broker sends the retained state of a subscription before it passes
    // on anything this client publishes after subscribing, so the token coming
    // back marks the end of the retained state.
    m_mqtt.subscribe(syncTopic(broker.user));
    m_mqtt.subscribe(stateFilter);
    m_mqtt.publish(syncTopic(broker.user), token, false);
}

void velk_shim_network::lost()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_synchronised = false;
    // One line per outage: repeated losses stay silent until synchronised() clears the flag.
    if (m_lostLineWritten)
        return;
    m_lostLineWritten = true;
    writeLine(QStringLiteral("lost the broker at %1; reconnecting").arg(m_mqtt.broker().address()));
}

void velk_shim_network::refused(const QString& reason)
{
    writeLine(QStringLiteral("the broker at %1 refused the login of %2: %3")
                  .arg(m_mqtt.broker().address(), QString::fromStdString(m_mqtt.broker().user), reason));
    // Wakes waitSynchronised(), which would otherwise sit out its whole timeout.
    std::lock_guard<std::mutex> lock(m_lock);
    m_refused = true;
    m_changed.notify_all();
}

void velk_shim_network::untrusted(const QString& reason)
{
    writeLine(QStringLiteral("refusing the broker at %1: %2").arg(m_mqtt.broker().address(), reason));
    std::lock_guard<std::mutex> lock(m_lock);
    m_refused = true;
    m_changed.notify_all();
}

void velk_shim_network::message(const std::string& topic, const std::string& payload)
{
    // Back-pressure to the broker: reading stops while the callbacks are
    // behind. Before m_lock, which commands and lookups (a callback's among
    // them) need meanwhile.
    m_delivery.waitForRoom();
    std::lock_guard<std::mutex> lock(m_lock);
    if (topic == syncTopic(m_mqtt.broker().user)) {
        // Each resync has a token of its own, so one left from an earlier connection does not end
        // the current one.
        if (!m_resyncToken.empty() && payload == m_resyncToken) {
            synchronised();
            return;
        }
        // A flush answered by the service: "F<client>.<number>".
        const std::string mine = 'F' + m_clientId + '.';
        if (payload.compare(0, mine.size(), mine) == 0) {
            // A payload ending in ".12" raises the mark to 12 and releases each flush of this
            // client numbered 12 or lower. The max keeps a late, smaller answer from lowering it.
            m_flushAnswered = std::max<uint64_t>(m_flushAnswered, std::strtoull(payload.c_str() + mine.size(), nullptr, 10));
            m_changed.notify_all();
        }
        return;  // another client of the same login
    }
    if (topic == facilityTopic) {
        Facility facility;
        if (!parseFacility(payload, &facility))
            return;
        // During a resync only the latest description is kept; it waits for the token so that it
        // can be applied ahead of the collected values.
        if (!m_resyncToken.empty())
            m_resyncFacility = std::make_unique<Facility>(facility);
        else
            applyFacility(facility);
        return;
    }
    Item item;
    Value value;
    if (!parseStateTopic(topic, &item) || !parseValue(item.kind, payload, &value))
        return;
    if (!m_resyncToken.empty())
        m_resync.push_back({item, value});
    else
        applyValue(item, value);
}

void velk_shim_network::synchronised()
{
    // Cleared first, so that later messages are applied directly. The facility goes before the
    // values because applyValue() needs its devices and its start number; values for devices it
    // lacks are dropped.
    m_resyncToken.clear();
    if (m_resyncFacility)
        applyFacility(*m_resyncFacility);
    m_resyncFacility.reset();
    // In the order the service made the changes.
    std::stable_sort(m_resync.begin(), m_resync.end(), [](const pendingValue& a, const pendingValue& b) {
        return a.value.sequence < b.value.sequence;
    });
    size_t caughtUp = 0;
    for (const pendingValue& p : m_resync) {
        // Counted before applyValue(), which moves the known sequence on. With 40 known, a value
        // at 42 counts and one at 40 does not.
        const auto known = m_sequences.find(p.item);
        if (known == m_sequences.end() || known->second < p.value.sequence)
            ++caughtUp;
        applyValue(p.item, p.value);
    }
    m_resync.clear();
    m_synchronised = true;
    const QString address = m_mqtt.broker().address();
    if (!m_connectedOnce)
        writeLine(QStringLiteral("connected to the broker at %1 as %2")
                      .arg(address, QString::fromStdString(m_mqtt.broker().user)));
    else if (m_lostLineWritten)
        writeLine(QStringLiteral("reconnected to the broker at %1; %2 values caught up").arg(address).arg(caughtUp));
    {
        std::lock_guard<std::mutex> sending(m_sendLock);
        if (m_waited > 0)
            writeLine(QStringLiteral("%1 commands that waited for the broker went out").arg(m_waited));
        if (m_refusedWhileAway > 0)
            writeLine(QStringLiteral("%1 commands were refused while the broker was away").arg(m_refusedWhileAway));
        m_waited = m_refusedWhileAway = 0;
        m_waitLineWritten = m_refusedLineWritten = false;
    }
    m_connectedOnce = true;
    m_lostLineWritten = false;
    m_changed.notify_all();
}

void velk_shim_network::applyFacility(const Facility& facility)
{
    // A description older than the run the copy follows is left over.
    if (facility.start < m_start)
        return;
    const bool newRun = facility.start != m_start;
    m_start = facility.start;
    std::map<int, Device> listed;
    for (const Device& d : facility.devices)
        listed[d.device] = d;
    // A device stays, with its routes and texts, only if sources, destinations and text length are
    // unchanged. Otherwise it is erased here and built anew below, which is why a pointer from
    // device() must not outlive the hold on m_lock.
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        const auto wanted = listed.find(it->first);
        const bool keep = wanted != listed.end() && wanted->second.sources == it->second->sources()
                          && wanted->second.destinations == it->second->destinations()
                          && wanted->second.textLength == it->second->textLength();
        it = keep ? std::next(it) : m_devices.erase(it);
    }
    for (const auto& [number, d] : listed) {
        if (!m_devices.count(number))
            m_devices.emplace(number, std::make_unique<velk_shim_device>(d.sources, d.destinations, d.textLength));
    }
    for (auto it = m_sequences.begin(); it != m_sequences.end();) {
        const auto d = m_devices.find(it->first.device);
        if (d == m_devices.end()) {
            it = m_sequences.erase(it);
            continue;
        }
        // Within the same run the recorded sequences stand. In a new one, say with start 500, an
        // index last changed at 480 belongs to the earlier run and goes back to its starting
        // value.
        if (!newRun || it->second > m_start) {
            ++it;
            continue;
        }
        // The new run starts this index afresh; a change when it stood otherwise.
        const Item item = it->first;
        const Value fresh = startingValue(*d->second, item);
        // `item` is a copy because this erase destroys the key it was taken from.
        it = m_sequences.erase(it);
        // Posts only real differences: a destination already on source 1 stays quiet. With notify
        // false, post() sends nothing for a name that was reset.
        if (holds(*d->second, item) && !sameValue(*d->second, item, fresh)) {
            store(*d->second, item, fresh);
            post(item, *d->second, false);
        }
    }
}

// Applies a value only if it is newer than both the run's start and the item's last sequence. With
// start 500, a value at 480 is dropped, one at 510 stored and a second 510 ignored, so a
// redelivered message has no effect.
void velk_shim_network::applyValue(const Item& item, const Value& value)
{
    if (value.sequence <= m_start)
        return;  // an earlier run's
    const auto d = m_devices.find(item.device);
    if (d == m_devices.end() || !holds(*d->second, item))
        return;
    // An unseen item starts at 0, below any value that got past the start check. The reference is
    // advanced only after store() succeeds, so a value the device cannot hold leaves the last good
    // sequence in place.
    uint64_t& sequence = m_sequences[item];
    if (value.sequence <= sequence)
        return;  // had it already
    if (!store(*d->second, item, value))
        return;
    sequence = value.sequence;
    post(item, *d->second, value.notify);
}

// Called under m_lock, so changes are queued in the order they were applied. Only names obey
// `notify`; the other kinds are posted regardless.
void velk_shim_network::post(const Item& item, const velk_shim_device& d, bool notify)
{
    if (item.kind == Name) {
        if (notify)
            m_delivery.post(velk_shim_change::database(item.device, item.database, item.index));
        return;
    }
    m_delivery.post(velk_shim_change::state(changeKind(item.kind), item.device, d, item.index));
}

// --- callers' threads -------------------------------------------------------

const velk_shim_device* velk_shim_network::device(int number) const
{
    // The caller holds m_lock and gives the pointer up with it, as applyFacility() may erase the
    // device. An unknown number yields null, which callers hand to the checks to report.
    const auto d = m_devices.find(number);
    return d == m_devices.end() ? nullptr : d->second.get();
}

bool velk_shim_network::waitSynchronised(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A refusal ends the wait early but still yields false, unless the state had already arrived.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_synchronised || m_refused; })
           && m_synchronised;
}

// Waits in two stages: first for the service's answer, which message() records, then for the
// callbacks of everything posted by then. The timeout limits the first stage only. False means
// that the request could not be published or that no answer came in time.
bool velk_shim_network::flush(int timeoutMs)
{
    const uint64_t number = ++m_tokenNumber;
    const std::string token = 'F' + m_clientId + '.' + std::to_string(number);
    if (!m_mqtt.publish(syncRequestTopic(m_mqtt.broker().user), token, false))
        return false;
    {
        // The answer comes through the network thread, which may wait for
        // the comms thread to make room.
        const velk_shim_delivery::waitingForComms waiting;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_flushAnswered >= number; }))
            return false;
    }
    m_delivery.flush();
    return true;
}

void velk_shim_network::send(const char* operation, const Item& item, const QString& problem, int value,
                             const std::string& text, bool notify)
{
    if (!problem.isEmpty()) {
        writeProblem(problem);
        return;
    }
    Command command;
    command.item = item;
    command.client = m_clientId;
    command.value = value;
    command.text = text;
    command.notify = notify;
    const QString address = m_mqtt.broker().address();
    // Held from the limit check through the publish, so that numbers reach the session in rising
    // order. If two threads took 7 and 8 and published 8 first, the service, which remembers the
    // numbers, could pass over 7.
    std::lock_guard<std::mutex> sending(m_sendLock);
    // A command refused here takes no number. The line is written once, and later refusals are
    // only counted until the next synchronisation reports and resets them.
    if (m_mqtt.unsentCommands() >= commandsWaitingLimit) {
        if (!m_refusedLineWritten)
            writeLine(QStringLiteral("%1: %2 commands wait for the broker at %3 already; refused")
                          .arg(QLatin1String(operation))
                          .arg(commandsWaitingLimit)
                          .arg(address));
        m_refusedLineWritten = true;
        ++m_refusedWhileAway;
        return;
    }
    command.number = ++m_commandNumber;
    switch (m_mqtt.publish(commandTopic(m_mqtt.broker().user, item), commandPayload(command), false, true)) {
    case velk_shim_mqtt::Sent:
        break;
    case velk_shim_mqtt::Queued:
        if (!m_waitLineWritten)
            writeLine(QStringLiteral("%1: the broker at %2 is away; commands wait and go out when it is back")
                          .arg(QLatin1String(operation), address));
        m_waitLineWritten = true;
        ++m_waited;
        break;
    case velk_shim_mqtt::Refused:
        writeLine(QStringLiteral("%1: could not send the command to the broker").arg(QLatin1String(operation)));
        break;
    }
}

void velk_shim_network::routerCrosspoint(int device, int source, int destination, const char*, bool)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // With no facility known there is nothing to check against, so the command goes out
        // unchecked.
        if (m_start != 0)
            problem = velk_shim_checks::route("routerCrosspoint", device, this->device(device), destination, source);
    }
    send("routerCrosspoint", {Router, device, 0, destination}, problem, source, {}, false);
}

void velk_shim_network::infoWrite(int device, int index, const char* text, bool)
{
    const std::string value = text ? text : "";
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_start == 0)
            problem = checkedText("infoWrite", device, value);
        else
            problem = velk_shim_checks::slot("infoWrite", device, this->device(device), "information slot", index);
        // The slot check must come first: the text check dereferences the device and relies on an
        // unknown one having been reported.
        if (m_start != 0 && problem.isEmpty())
            problem = velk_shim_checks::text("infoWrite", device, *this->device(device), value);
    }
    send("infoWrite", {Info, device, 0, index}, problem, 0, value, false);
}

void velk_shim_network::gpiSwitch(int device, int index, bool state, bool)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_start != 0)
            problem = velk_shim_checks::slot("gpiSwitch", device, this->device(device), "GPI", index);
    }
    send("gpiSwitch", {Gpi, device, 0, index}, problem, state ? 1 : 0, {}, false);
}

bool velk_shim_network::databaseModify(int device, int index, int database, const char* text, bool, bool notify)
{
    const std::string value = text ? text : "";
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_start == 0)
            problem = checkedText("databaseModify", device, value);
        else
            problem = velk_shim_checks::entry("databaseModify", device, this->device(device), database, index);
        if (m_start != 0 && problem.isEmpty())
            problem = velk_shim_checks::text("databaseModify", device, *this->device(device), value);
    }
    send("databaseModify", {Name, device, database, index}, problem, 0, value, notify);
    return problem.isEmpty();
}

bool velk_shim_network::databaseName(int device, int index, int database, std::string& name)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = this->device(device);
        problem = velk_shim_checks::entry("databaseName", device, d, database, index);
        // Written only on success, so the caller's string otherwise keeps its content. The problem
        // is written after the lock is released.
        if (problem.isEmpty())
            name = d->name(database, index);
    }
    writeProblem(problem);
    return problem.isEmpty();
}

int velk_shim_network::databaseIndex(int device, int database, const char* name)
{
    QString problem;
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        problem = velk_shim_checks::nameIndex(device, this->device(device), database, name, &index);
    }
    writeProblem(problem);
    return index;
}

bool velk_shim_network::reg(IccClientCallback* callback, int device, int first, int last, int)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = this->device(device);
        if (m_start == 0 && device >= 1) {
            // No facility known yet: keep the registration; the state follows.
            static const velk_shim_device anyDevice(0, 0);
            d = &anyDevice;
        }
        problem = velk_shim_checks::registration(device, d, callback != nullptr, first, last);
        // Registering under m_lock keeps a value from being applied between the check and the
        // registration.
        if (problem.isEmpty())
            m_delivery.reg(callback, device, first, last);
    }
    writeProblem(problem);
    return problem.isEmpty();
}

void velk_shim_network::unreg(IccClientCallback* callback, int device, int)
{
    // Not under m_lock: the wait may need a callback's command or poll to finish.
    m_delivery.unreg(callback, device);
}

void velk_shim_network::poll(velk_shim_change::Kind kind, const char* operation, int device, int first, int last)
{
    // Comes before m_lock, because a full queue empties only as callbacks run, and those may need
    // m_lock for commands and lookups.
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = this->device(device);
        int from = 0;
        int to = 0;
        if (m_start == 0)
            problem = QStringLiteral("%1: no facility state from the broker yet").arg(QLatin1String(operation));
        else
            problem = velk_shim_checks::pollRange(operation, device, d, kind == velk_shim_change::Router, first, last,
                                                  &from, &to);
        // m_lock stays held while the changes are built, since the lambda reads the device through
        // `d` and captures locals by reference. Indexes nobody is registered for are left out.
        if (problem.isEmpty())
            m_delivery.postRegistered(device, from, to,
                                      [&](int index) { return velk_shim_change::state(kind, device, *d, index); });
    }
    writeProblem(problem);
}

void velk_shim_network::routerPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Router, "routerPoll", device, first, last);
}

void velk_shim_network::infoPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Info, "infoPoll", device, first, last);
}

void velk_shim_network::gpiPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Gpi, "gpiPoll", device, first, last);
}
