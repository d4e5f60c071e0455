/*
 * Runs the comms client's commands, name lookups, registrations and polls against the simulated
 * facility. A command is noted down first, then goes to the setter for its kind of value, which
 * waits for queue room, takes the facility lock, checks the arguments, alters the device and posts
 * the change for the comms thread. A check hands back a problem text, and only an empty one lets
 * the operation go ahead; the text is written out after the lock is released. Name lookups try a
 * cache tied to the names revision before they take the lock.
 */
#include "velk_shim_client.h"
#include "velk_shim_checks.h"
#include "velk_shim_nameCache.h"

#include "velk_text.h"

#include <QDebug>
#include <cstdlib>

namespace {
void writeProblem(const QString& problem)
{
    if (!problem.isEmpty())
        qDebug().noquote() << QStringLiteral("velk_shim_loader: ") + problem;
}

// How the last command and registration write down their arguments.
std::string asText(const char* text)
{
    // Brackets keep an empty text, written [], apart from a null pointer. Without this overload a
    // const char* would convert to bool and a text be written as true.
    return text ? "[" + std::string(text) + "]" : std::string("null");
}

std::string asText(bool value)
{
    return value ? "true" : "false";
}

std::string asText(int value)
{
    return std::to_string(value);
}

// The comma fold appends from left to right, so callLine("gpiSwitch", 3, 7, true, false) gives
// "gpiSwitch 3 7 true false".
template <class... A>
std::string callLine(const char* operation, A... arguments)
{
    std::string line = operation;
    ((line += ' ', line += asText(arguments)), ...);
    return line;
}
}

velk_shim_client* velk_shim_client::instance()
{
    // Never freed: callers keep it for the life of the process. Its comms
    // thread is stopped when the process exits.
    static velk_shim_client* client = [] {
        auto* created = new velk_shim_client;
        std::atexit([] { velk_shim_client::instance()->stop(); });
        return created;
    }();
    return client;
}

void velk_shim_client::setRoute(const char* operation, int device, int destination, int source)
{
    // Before the facility lock: the comms thread may need it to make room.
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        problem = velk_shim_checks::route(operation, device, d, destination, source);
        if (problem.isEmpty()) {
            d->setRoute(destination, source);
            // Still under the facility lock: if two threads set destination 5 to source 1 and then
            // 2, posting later could deliver 2 before 1 and leave callbacks showing 1 while the
            // device holds 2.
            m_delivery.post(velk_shim_change::router(device, destination, source));
        }
    }
    writeProblem(problem);
}

void velk_shim_client::setInfo(const char* operation, int device, int index, const char* text)
{
    // Room is not reserved here: several producers may get past together, and post takes their
    // changes even above capacity. The application's thread and the comms thread never wait.
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        // Null becomes an empty text here, while the recorded command still shows null.
        const std::string value = text ? text : "";
        problem = velk_shim_checks::slot(operation, device, d, "information slot", index);
        if (problem.isEmpty())
            problem = velk_shim_checks::text(operation, device, *d, value);
        if (problem.isEmpty()) {
            d->setInfo(index, value);
            m_delivery.post(velk_shim_change::info(device, index, value));
        }
    }
    writeProblem(problem);
}

void velk_shim_client::setGpi(const char* operation, int device, int index, bool state)
{
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        problem = velk_shim_checks::slot(operation, device, d, "GPI", index);
        if (problem.isEmpty()) {
            d->setGpi(index, state);
            m_delivery.post(velk_shim_change::gpi(device, index, state));
        }
    }
    writeProblem(problem);
}

bool velk_shim_client::setName(const char* operation, int device, int database, int index, const char* name, bool notify)
{
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        problem = velk_shim_checks::entry(operation, device, d, database, index);
        if (problem.isEmpty())
            problem = velk_shim_checks::text(operation, device, *d, name ? name : "");
        if (problem.isEmpty()) {
            d->setName(database, index, name ? name : "");
            // Raised after the name is stored, and even without notify: a name cached under the
            // old revision is out of date in both cases.
            m_namesRevision.value.fetch_add(1, std::memory_order_release);
            if (notify)
                m_delivery.post(velk_shim_change::database(device, database, index));
        }
    }
    writeProblem(problem);
    return problem.isEmpty();
}

void velk_shim_client::record(std::string& slot, const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    slot = line;
}

std::string velk_shim_client::lastCommand()
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_lastCommand;
}

std::string velk_shim_client::lastRegistration()
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_lastRegistration;
}

void velk_shim_client::routerCrosspoint(int device, int source, int destination, const char* text, bool flag)
{
    // Written before any check, so a refused command shows up as the last one too.
    record(m_lastCommand, callLine("routerCrosspoint", device, source, destination, text, flag));
    // The order turns round here: routerCrosspoint(1, 7, 3, ...) routes source 7 to destination 3.
    setRoute("routerCrosspoint", device, destination, source);
}

void velk_shim_client::infoWrite(int device, int index, const char* text, bool flag)
{
    record(m_lastCommand, callLine("infoWrite", device, index, text, flag));
    setInfo("infoWrite", device, index, text);
}

void velk_shim_client::gpiSwitch(int device, int index, bool state, bool flag)
{
    record(m_lastCommand, callLine("gpiSwitch", device, index, state, flag));
    setGpi("gpiSwitch", device, index, state);
}

bool velk_shim_client::databaseModify(int device, int index, int database, const char* text, bool flag, bool notify)
{
    record(m_lastCommand, callLine("databaseModify", device, index, database, text, flag, notify));
    return setName("databaseModify", device, database, index, text, notify);
}

bool velk_shim_client::databaseName(int device, int index, int database, std::string& name)
{
    // Without the lock while no name has changed since this thread read this one.
    if (velk_shim_nameCache::find(this, device, database, index, m_namesRevision.value.load(std::memory_order_acquire), name))
        return true;
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        const velk_shim_device* d = m_facility.device(device);
        problem = velk_shim_checks::entry("databaseName", device, d, database, index);
        if (problem.isEmpty()) {
            name = d->name(database, index);
            // Relaxed is enough: the revision moves only under m_lock, held here, so the name and
            // the revision kept with it match.
            velk_shim_nameCache::keep(this, device, database, index, m_namesRevision.value.load(std::memory_order_relaxed), name);
        }
    }
    writeProblem(problem);
    return problem.isEmpty();
}

int velk_shim_client::databaseIndex(int device, int database, const char* name)
{
    QString problem;
    int index = -1;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        problem = velk_shim_checks::nameIndex(device, m_facility.device(device), database, name, &index);
    }
    writeProblem(problem);
    return index;
}

// Sends no current values; a poll does that. Changes queued earlier do not reach the new
// registration, because the delivery numbers both from one sequence.
bool velk_shim_client::reg(IccClientCallback* callback, int device, int first, int last, int option)
{
    record(m_lastRegistration, callLine("reg", device, first, last, option));
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        problem = velk_shim_checks::registration(device, m_facility.device(device), callback != nullptr, first, last);
        if (problem.isEmpty())
            m_delivery.reg(callback, device, first, last);
    }
    writeProblem(problem);
    return problem.isEmpty();
}

// Only device 0 waits for a call in progress on this callback to end, and not on the comms thread
// itself. For another device the callback may still be running on return, so it must stay alive.
void velk_shim_client::unreg(IccClientCallback* callback, int device, int)
{
    // Not under the facility lock: the wait may need a callback's command to finish.
    m_delivery.unreg(callback, device);
}

// Reports the present state of a range to whichever callbacks are registered for it, not just to
// the one that asked.
void velk_shim_client::poll(velk_shim_change::Kind kind, const char* operation, int device, int first, int last)
{
    m_delivery.waitForRoom();
    QString problem;
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        const velk_shim_device* d = m_facility.device(device);
        int from = 0;
        int to = 0;
        problem = velk_shim_checks::pollRange(operation, device, d, kind == velk_shim_change::Router, first, last, &from, &to);
        if (problem.isEmpty()) {
            // One pointer of capture: the function object holds it in place, without allocating.
            const struct { velk_shim_change::Kind kind; int device; const velk_shim_device* d; } polled{kind, device, d};
            // postRegistered calls the function before it returns, so a pointer to the local is
            // enough. With 1 to 4 polled and only 2 and 3 registered, it runs twice and queues two
            // changes.
            m_delivery.postRegistered(device, from, to, [p = &polled](int index) {
                return velk_shim_change::state(p->kind, p->device, *p->d, index);
            });
        }
    }
    writeProblem(problem);
}

// The flag is dropped, and a poll leaves lastCommand as it was.
void velk_shim_client::routerPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Router, "routerPoll", device, first, last);
}

void velk_shim_client::infoPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Info, "infoPoll", device, first, last);
}

void velk_shim_client::gpiPoll(int device, int first, int last, bool)
{
    poll(velk_shim_change::Gpi, "gpiPoll", device, first, last);
}

// Drops registrations along with the state, so callbacks have to register again. Off the comms
// thread it returns once the batch in progress has ended.
void velk_shim_client::reset()
{
    record(m_lastCommand, {});
    record(m_lastRegistration, {});
    {
        std::lock_guard<velk_shim_lock> lock(m_lock);
        m_facility.clear();
        // Without this, databaseName could go on answering from a name cached before the facility
        // was cleared.
        m_namesRevision.value.fetch_add(1, std::memory_order_release);
    }
    // Outside the facility lock: a callback in progress may still be issuing a command.
    m_delivery.reset();
}
