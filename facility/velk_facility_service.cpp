#include "velk_facility_service.h"

#include "velk_codes.h"

#include <QDebug>
#include <QFile>
#include <chrono>

using namespace velk_shim_wire;

namespace {
void writeLine(const QString& line)
{
    qDebug().noquote() << QStringLiteral("velk-facility: ") + line;
}

// A new run's number: microseconds since 1970, above every number an earlier run gave.
uint64_t runStart()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

const char* const velk_facility_service::login = "facility";

velk_facility_service::velk_facility_service(const velk_shim_broker& broker, const QString& stateFile)
    : m_state(runStart(),
              [this](const std::string& topic, const std::string& payload) {
                  std::lock_guard<std::mutex> lock(m_lock);
                  m_outbox.push_back({topic, payload, true});
                  m_changed = true;
                  m_wake.notify_one();
              })
    , m_stateFile(stateFile)
    , m_journal(stateFile)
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
              [this](const std::string& topic, const std::string& payload) { message(topic, payload); },
              [this](const QString& reason) {
                  writeLine(QStringLiteral("refusing the broker at %1: %2").arg(m_mqtt.broker().address(), reason));
                  m_refused = true;
              }},
             // The changes leave as they are made, not held back behind the
             // acknowledgements of a broker that one workstation's flood keeps busy.
             0)
{
}

velk_facility_service::~velk_facility_service()
{
    stop();
}

void velk_facility_service::restoreState()
{
    if (m_stateFile.isEmpty())
        return;
    velk_facility_stateFile::Contents kept;
    bool missing = false;
    const QString problem = velk_facility_stateFile::read(m_stateFile, &kept, &missing);
    if (missing) {
        writeLine(QStringLiteral("no state kept in %1 yet; the facility starts from its device files").arg(m_stateFile));
        return;
    }
    if (!problem.isEmpty()) {
        // Kept aside for a look, not overwritten by the next write.
        const QString aside = m_stateFile + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(m_stateFile, aside);
        writeLine(QStringLiteral("%1; moved it to %2, the facility starts from its device files").arg(problem, aside));
        return;
    }
    const size_t values = m_state.restore(kept);
    m_numbers.restore(kept.commands);
    writeLine(QStringLiteral("took over %1 values and the numbers of %2 clients from %3")
                  .arg(values)
                  .arg(m_numbers.size())
                  .arg(m_stateFile));
}

void velk_facility_service::replayJournal()
{
    QString problem;
    const std::vector<velk_facility_journal::Record> records = m_journal.earlier(&problem);
    if (!problem.isEmpty())
        writeLine(problem);
    std::size_t waiting = 0;
    for (const velk_facility_journal::Record& record : records) {
        const std::size_t before = m_inbox.size();
        message(record.topic, record.payload, true);
        waiting += m_inbox.size() - before;
    }
    // Those still to apply are in this run's journal now.
    m_journal.forgetEarlier();
    if (waiting > 0)
        writeLine(QStringLiteral("took over %1 commands the last run had taken and not applied").arg(waiting));
}

bool velk_facility_service::start(QString* problem)
{
    restoreState();
    replayJournal();
    m_state.startDrivers();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = false;
    }
    m_worker = std::thread([this] { work(); });
    m_mqtt.reconnectEvery(1);
    if (m_mqtt.broker().plain)
        writeLine(QStringLiteral("connecting to the broker at %1 without TLS (tls=off): the login and every "
                                 "change cross the network in the clear")
                      .arg(m_mqtt.broker().address()));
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

void velk_facility_service::publishRequester(int workstation, const std::string& login, const std::string& request)
{
    // Through the outbox, after the changes made before it.
    std::lock_guard<std::mutex> lock(m_lock);
    m_outbox.push_back({requesterTopic(NavigationDevice, workstation), login + ' ' + request, true});
    m_changed = true;
    m_wake.notify_one();
}

void velk_facility_service::stop()
{
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            m_wake.notify_all();
        }
        m_worker.join();
    }
    m_mqtt.stop(2000);
    m_state.stopDrivers();
}

// --- network thread ---------------------------------------------------------

void velk_facility_service::connected()
{
    {
        // What waited goes before the whole state, which is newer.
        std::lock_guard<std::mutex> lock(m_lock);
        m_sessionUp = true;
        m_wake.notify_one();
    }
    m_mqtt.subscribe(commandFilter);
    const size_t values = m_state.publishAll();
    writeLine(QStringLiteral("%1 the broker at %2; published %3 devices and %4 values")
                  .arg(m_lostLineWritten ? QStringLiteral("reconnected to") : QStringLiteral("connected to"),
                       m_mqtt.broker().address())
                  .arg(m_state.devices().size())
                  .arg(values));
    m_lostLineWritten = false;
}

void velk_facility_service::message(const std::string& topic, const std::string& payload, bool replayed)
{
    velk_facility_inbox::Entry entry;
    if (parseSyncRequestTopic(topic, &entry.user)) {
        if (!isPlainName(payload))
            return;
        entry.sync = true;
        entry.token = payload;
        queue(std::move(entry), topic, payload);
        return;
    }
    Item item;
    if (!parseCommandTopic(topic, &entry.user, &item) || !parseCommand(item, payload, &entry.command)) {
        writeLine(QStringLiteral("ignored a malformed command on %1").arg(QString::fromStdString(topic)));
        return;
    }
    entry.command.user = entry.user;
    // Before the worker runs: m_numbers is not in use yet.
    if (replayed && m_numbers.applied(entry.user, entry.command.client, entry.command.number))
        return;
    queue(std::move(entry), topic, payload);
}

void velk_facility_service::queue(velk_facility_inbox::Entry entry, const std::string& topic, const std::string& payload)
{
    const std::string user = entry.user;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!entry.sync && m_inbox.fits(entry)) {
        // Kept before this handler returns: the library acknowledges the
        // message to the broker only after that, from this thread.
        QString problem;
        entry.journalFile = m_journal.append(topic, payload, &problem);
        if (!problem.isEmpty() && !m_journalProblemWritten)
            writeLine(problem + QStringLiteral("; commands taken are lost if the service ends before it applies them"));
        m_journalProblemWritten = !problem.isEmpty();
    }
    if (m_inbox.push(std::move(entry))) {
        // A login with more waiting is taken on the worker's own pace; the
        // worker is woken for the first, so a quiet workstation's command
        // goes at once.
        if (m_inbox.waiting(user) == 1)
            m_wake.notify_one();
        return;
    }
    // The login sends faster than its commands are applied: the others'
    // go on, and its own excess is refused.
    if (m_refusedCommands[user]++ == 0)
        writeLine(QStringLiteral("%1 sends faster than the facility applies; its commands are refused while %2 of them wait")
                      .arg(QString::fromStdString(user))
                      .arg(m_inbox.waiting(user)));
}

// --- worker thread ----------------------------------------------------------

void velk_facility_service::work()
{
    std::vector<velk_facility_inbox::Entry> round;
    std::vector<outgoing> out;
    for (;;) {
        round.clear();
        out.clear();
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [&] { return m_stopping || !m_inbox.empty() || (m_sessionUp && !m_outbox.empty()); });
            // Until the first connection the outbox waits: the library would
            // send it ahead of the login.
            const bool sending = m_sessionUp && !m_outbox.empty();
            // Stopping: what is applied is written and published, nothing more applied.
            if (m_stopping && !sending && !m_changed)
                return;
            velk_facility_inbox::Entry entry;
            const auto now = velk_facility_inbox::clock::now();
            while (!m_stopping && round.size() < roundSize && m_inbox.pop(&entry, now)) {
                m_journal.done(entry.journalFile);
                round.push_back(std::move(entry));
            }
            // Only logins past their rate wait: they are taken again shortly.
            if (round.empty() && !sending && !m_changed) {
                m_wake.wait_for(lock, std::chrono::milliseconds(2));
                continue;
            }
            // A login whose queue ran empty is taken again.
            for (auto it = m_refusedCommands.begin(); it != m_refusedCommands.end();) {
                if (m_inbox.waiting(it->first) > 0) {
                    ++it;
                    continue;
                }
                writeLine(QStringLiteral("took the commands of %1 again; refused %2 of them")
                              .arg(QString::fromStdString(it->first))
                              .arg(it->second));
                it = m_refusedCommands.erase(it);
            }
        }
        bool numbered = false;
        for (const velk_facility_inbox::Entry& entry : round)
            apply(entry, &numbered);
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_sessionUp)
                out.swap(m_outbox);
            changed = m_changed || numbered;
            m_changed = false;
        }
        // Every change taken out above is in the state by now: the file holds
        // it before any client can see it.
        if (changed)
            save();
        if (!m_saveProblemWritten) {
            // What the round took from the journal is in the state file.
            std::lock_guard<std::mutex> lock(m_lock);
            m_journal.saved();
        }
        for (const outgoing& o : out)
            m_mqtt.publish(o.topic, o.payload, o.retain);
    }
}

void velk_facility_service::apply(const velk_facility_inbox::Entry& entry, bool* numbered)
{
    if (entry.sync) {
        // Answered after everything that came before it was applied and published.
        std::lock_guard<std::mutex> lock(m_lock);
        m_outbox.push_back({syncTopic(entry.user), entry.token, false});
        return;
    }
    const Command& command = entry.command;
    // A command sent again after a reconnection, or overtaken by a resend, is
    // applied once.
    if (!m_numbers.take(command.user, command.client, command.number))
        return;
    *numbered = true;
    const QString problem = m_state.apply(command);
    if (!problem.isEmpty())
        writeLine(problem + QStringLiteral(" (from %1, %2)").arg(QString::fromStdString(command.user),
                                                                 QString::fromStdString(command.client)));
}

void velk_facility_service::save()
{
    if (m_stateFile.isEmpty())
        return;
    velk_facility_stateFile::Contents contents = m_state.kept();
    contents.commands = m_numbers.entries();
    const QString problem = velk_facility_stateFile::write(m_stateFile, velk_facility_stateFile::format(contents));
    if (problem.isEmpty()) {
        if (m_saveProblemWritten)
            writeLine(QStringLiteral("writes the state to %1 again").arg(m_stateFile));
        m_saveProblemWritten = false;
        return;
    }
    if (!m_saveProblemWritten)
        writeLine(problem + QStringLiteral("; the state is not kept until it can be written"));
    m_saveProblemWritten = true;
}
