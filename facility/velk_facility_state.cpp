/*
 * Holds the devices' routes, information texts, GPI states and names, and turns each accepted
 * command or report into a numbered value that is recorded and published. Both paths meet in
 * change(), which checks, applies, records and publishes under m_lock; tell() then shows the
 * result to the drivers with m_lock released. m_published keeps the last value of each item:
 * publishAll() repeats the state from it and kept() copies it for the state file. Drivers are
 * added first, so that restore() finds the devices they serve; then come restore(), startDrivers()
 * and the first commands.
 */
#include "velk_facility_state.h"
#include "velk_shim_checks.h"
#include "velk_shim_facility.h"
#include "velk_system.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

using namespace velk_shim_wire;

namespace {
void writeProblem(const QString& problem)
{
    if (!problem.isEmpty())
        qDebug().noquote() << QStringLiteral("velk-facility: ") + problem;
}

// The operation name that apply() passes to the checks in change(); a report passes the name of
// its own method instead. Name leaves the switch for the last return, which also gives a value
// outside the enumeration a result.
const char* commandName(Kind kind)
{
    switch (kind) {
    case Router:
        return "routerCrosspoint";
    case Info:
        return "infoWrite";
    case Gpi:
        return "gpiSwitch";
    case Name:
        break;
    }
    return "databaseModify";
}
bool contains(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}
}  // namespace

// A driver's own reporter: its reports are the device's changes like any
// other, but are not shown back to it.
class velk_facility_state::driverReporter : public velk_facility_reporter
{
public:
    driverReporter(velk_facility_state* state, const velk_facility_driver* driver)
        : m_state(state)
        , m_driver(driver)
    {
    }
    void reportRouter(int device, int destination, int source) override
    {
        // An item is {kind, device, database, index}: a router's destination goes in as the index,
        // and the database is 0 for every kind but Name.
        m_state->report("reportRouter", {Router, device, 0, destination}, source, {}, false, m_driver);
    }
    void reportInfo(int device, int index, const std::string& text) override
    {
        m_state->report("reportInfo", {Info, device, 0, index}, 0, text, false, m_driver);
    }
    void reportGpi(int device, int index, bool state) override
    {
        m_state->report("reportGpi", {Gpi, device, 0, index}, state ? 1 : 0, {}, false, m_driver);
    }
    void reportName(int device, int database, int index, const std::string& name, bool notify) override
    {
        m_state->report("reportName", {Name, device, database, index}, 0, name, notify, m_driver);
    }

private:
    velk_facility_state* const m_state;
    // Passed on as the origin that tell() leaves out. Null for a report of no driver, so that
    // nobody is left out.
    const velk_facility_driver* const m_driver;
};

bool velk_facility_state::driverEntry::sees(int device) const
{
    return contains(served, device) || contains(watched, device);
}

velk_facility_state::velk_facility_state(uint64_t start, publisher publish)
    : m_publish(std::move(publish))
    , m_start(start)
    , m_sequence(start)
{
    const QDir folder(velk_systemRoot() + QStringLiteral("/config/system"));
    const QRegularExpression deviceFile(QStringLiteral("^dev_(\\d{3,})\\.ini$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = deviceFile.match(name);
        // toInt() gives 0 for digits that overflow an int, so such a file is skipped below
        // together with dev_000.ini and the names that do not match.
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        // The file the embedded client would read for the number, and no other.
        if (number < 1 || QFileInfo(velk_shim_facility::deviceFile(number)).fileName() != name)
            continue;
        m_devices.emplace(number, std::make_unique<velk_shim_device>(folder.filePath(name)));
    }
    // The names are state like any other: every client reads them from the broker.
    for (const auto& [number, d] : m_devices) {
        // Database 0 holds the source names and database 1 the destination names, both indexed
        // from 1. With start 500, a first device of 2 sources and 1 destination gets 501 and 502
        // for its sources and 503 for its destination. Routes, information texts and GPI states
        // get no record here, so publishAll() sends none until one is changed or restored.
        for (int database = 0; database < 2; ++database) {
            const int size = database == 0 ? d->sources() : d->destinations();
            for (int index = 1; index <= size; ++index) {
                Value value;
                // Incremented before use, so the first value is start + 1 and none carries the
                // number of the run itself; restore() relies on this when it drops values numbered
                // at or below the start.
                value.sequence = ++m_sequence;
                value.text = d->name(database, index);
                record({Name, number, database, index}, value);
            }
        }
    }
}

velk_facility_state::~velk_facility_state() = default;

void velk_facility_state::addDriver(velk_facility_driver* driver)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The served and watched lists are read once, here, with m_lock held, so neither call may come
    // back into a method that takes it. The reporter is allocated on its own, so the pointer later
    // given to start() stays valid when the vector grows and moves its entries.
    m_drivers.push_back({driver, driver->devices(), driver->watched(), std::make_unique<driverReporter>(this, driver)});
    for (int number : m_drivers.back().served) {
        // A device read from a file stays as it is; only a served number without one gets a new
        // device. A number that is merely watched creates none.
        if (number >= 1 && !m_devices.count(number))
            m_devices.emplace(number, std::make_unique<velk_shim_device>(0, 0));
    }
}

void velk_facility_state::startDrivers()
{
    // Held over the whole loop, so changes from other threads wait until every driver is started
    // and has its routes. A driver may still report from inside start(), as the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> calls(m_driverCalls);
    for (driverEntry& entry : m_drivers) {
        entry.driver->start(entry.reporter.get());
        std::vector<velk_shim_change> routes;
        {
            // The routes are copied under m_lock and shown after it is released: a driver that
            // reports from inside changed() needs m_lock, which is not recursive, and would
            // otherwise deadlock.
            std::lock_guard<std::mutex> lock(m_lock);
            for (int number : entry.watched) {
                const auto found = m_devices.find(number);
                if (found == m_devices.end())
                    continue;
                for (int destination = 1; destination <= found->second->destinations(); ++destination)
                    routes.push_back(velk_shim_change::router(number, destination, found->second->route(destination)));
            }
        }
        for (const velk_shim_change& route : routes)
            entry.driver->changed(route);
    }
}

void velk_facility_state::stopDrivers()
{
    // Neither mutex is held, so a report under way on another thread can finish even if stop()
    // waits for that thread.
    for (driverEntry& entry : m_drivers)
        entry.driver->stop();
}

std::vector<int> velk_facility_state::devices() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> numbers;
    for (const auto& entry : m_devices)
        numbers.push_back(entry.first);
    return numbers;
}

void velk_facility_state::tell(const velk_shim_change& made, const velk_facility_driver* origin)
{
    for (driverEntry& entry : m_drivers) {
        if (entry.driver != origin && entry.sees(made.device))
            entry.driver->changed(made);
    }
}

// Replaces the item's earlier value, if there is one. Topic and payload are built here once, so
// that publishAll() can send them again as they are.
void velk_facility_state::record(const Item& item, const Value& value)
{
    published& entry = m_published[item];
    entry.value = value;
    entry.topic = stateTopic(item);
    entry.payload = valuePayload(item.kind, value);
}

uint64_t velk_facility_state::start() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_start;
}

size_t velk_facility_state::restore(const velk_facility_stateFile::Contents& kept)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::map<Item, published> fresh;
    // Sets aside the values numbered by the constructor. Each one that the kept state replaces is
    // erased from this map, and what remains is numbered anew at the end.
    fresh.swap(m_published);
    m_start = kept.start;
    m_sequence = std::max(kept.start, kept.sequence);
    size_t taken = 0;
    for (const auto& [item, value] : kept.values) {
        const auto found = m_devices.find(item.device);
        velk_shim_device* d = found == m_devices.end() ? nullptr : found->second.get();
        // Only numbers that the kept run can have given are taken. With start 100 and sequence
        // 107, values 101 to 107 pass, while 100 and 108 are dropped. An item dropped here or
        // below keeps its device file value, if it had one.
        if (!d || value.sequence > kept.sequence || value.sequence <= kept.start)
            continue;
        bool holds = false;
        switch (item.kind) {
        case Router:
            // A router without sources has no source that could be checked, so route 0 alone is
            // accepted for it.
            holds = d->hasDestination(item.index) && (d->hasSource(value.number) || (d->sources() == 0 && value.number == 0));
            if (holds)
                d->setRoute(item.index, value.number);
            break;
        case Info:
        case Gpi:
            holds = velk_shim_device::hasSlot(item.index) && value.text.size() <= size_t(d->textLength());
            if (holds && item.kind == Info)
                d->setInfo(item.index, value.text);
            else if (holds)
                d->setGpi(item.index, value.number != 0);
            break;
        case Name:
            holds = d->hasEntry(item.database, item.index) && value.text.size() <= size_t(d->textLength());
            if (holds)
                d->setName(item.database, item.index, value.text);
            break;
        }
        if (!holds)
            continue;
        record(item, value);
        fresh.erase(item);
        ++taken;
    }
    // What the kept state lacks, after it, in the device files' order.
    std::vector<std::pair<Item, Value>> added;
    for (const auto& [item, p] : fresh)
        added.push_back({item, p.value});
    // The map is ordered by item, so sorting by the old numbers brings back the order in which the
    // constructor gave them. With a kept sequence of 107, the first value left over becomes 108.
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
    for (auto& [item, value] : added) {
        value.sequence = ++m_sequence;
        record(item, value);
    }
    return taken;
}

velk_facility_stateFile::Contents velk_facility_state::kept() const
{
    // One lock over the numbering and the values makes them a picture of one moment: no value is
    // numbered above the sequence, which restore() would drop. The commands are left empty here.
    std::lock_guard<std::mutex> lock(m_lock);
    velk_facility_stateFile::Contents contents;
    contents.start = m_start;
    contents.sequence = m_sequence;
    for (const auto& [item, p] : m_published)
        contents.values.push_back({item, p.value});
    return contents;
}

QString velk_facility_state::change(const char* operation, const Item& item, int number, const std::string& text,
                                    bool notify, velk_shim_change* made)
{
    const auto found = m_devices.find(item.device);
    velk_shim_device* d = found == m_devices.end() ? nullptr : found->second.get();
    QString problem;
    switch (item.kind) {
    case Router:
        problem = velk_shim_checks::route(operation, item.device, d, item.index, number);
        break;
    case Info:
        problem = velk_shim_checks::slot(operation, item.device, d, "information slot", item.index);
        // text() takes the device itself, and d is null for an unknown number, so it runs only
        // once slot() has found no problem. The Name case below relies on entry() in the same way.
        if (problem.isEmpty())
            problem = velk_shim_checks::text(operation, item.device, *d, text);
        break;
    case Gpi:
        problem = velk_shim_checks::slot(operation, item.device, d, "GPI", item.index);
        break;
    case Name:
        problem = velk_shim_checks::entry(operation, item.device, d, item.database, item.index);
        if (problem.isEmpty())
            problem = velk_shim_checks::text(operation, item.device, *d, text);
        break;
    }
    if (!problem.isEmpty())
        return problem;

    Value value;
    // Numbered only after the checks, so a refused change uses up no number and leaves device and
    // record untouched.
    value.sequence = ++m_sequence;
    switch (item.kind) {
    case Router:
        d->setRoute(item.index, number);
        value.number = number;
        *made = velk_shim_change::router(item.device, item.index, number);
        break;
    case Info:
        d->setInfo(item.index, text);
        value.text = text;
        *made = velk_shim_change::info(item.device, item.index, text);
        break;
    case Gpi:
        d->setGpi(item.index, number != 0);
        // Any number but 0 counts as on: a command with value 5 is recorded and published as 1.
        value.number = number != 0 ? 1 : 0;
        *made = velk_shim_change::gpi(item.device, item.index, number != 0);
        break;
    case Name:
        d->setName(item.database, item.index, text);
        value.text = text;
        value.notify = notify;
        *made = velk_shim_change::database(item.device, item.database, item.index);
        break;
    }
    record(item, value);
    // Still under m_lock, which keeps the messages in the order of their numbers. The publisher
    // must therefore not call a method of this class that takes m_lock.
    m_publish(stateTopic(item), valuePayload(item.kind, value));
    return {};
}

QString velk_facility_state::apply(const Command& command)
{
    std::lock_guard<std::recursive_mutex> calls(m_driverCalls);
    // The first driver that serves the device and returns true settles the command: nothing is
    // changed or published here, and the state moves only when a report arrives. If none does, the
    // command is applied directly and every driver that sees the device is told, the serving one
    // included.
    for (driverEntry& entry : m_drivers) {
        if (contains(entry.served, command.item.device) && entry.driver->command(command))
            return {};
    }
    velk_shim_change made;
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        problem = change(commandName(command.item.kind), command.item, command.value, command.text, command.notify, &made);
    }
    if (!problem.isEmpty())
        return problem;
    tell(made, nullptr);
    return {};
}

size_t velk_facility_state::publishAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Facility facility;
    facility.start = m_start;
    for (const auto& [number, d] : m_devices)
        facility.devices.push_back({number, d->sources(), d->destinations(), d->textLength()});
    // The description first: a client that follows the run sees its values after it.
    m_publish(facilityTopic, facilityPayload(facility));
    std::vector<const published*> values;
    for (const auto& entry : m_published)
        values.push_back(&entry.second);
    // m_published is ordered by item, not by number. The pointers into it stay valid because
    // m_lock is held until the last value is sent.
    std::sort(values.begin(), values.end(),
              [](const published* a, const published* b) { return a->value.sequence < b->value.sequence; });
    for (const published* p : values)
        m_publish(p->topic, p->payload);
    return values.size();
}

void velk_facility_state::report(const char* operation, const Item& item, int number, const std::string& text,
                                 bool notify, const velk_facility_driver* origin)
{
    // Taken before m_lock, as in apply() and startDrivers(); the opposite order in one place could
    // deadlock two threads. It stays held through tell(), so no other thread's change reaches the
    // drivers in between.
    std::lock_guard<std::recursive_mutex> calls(m_driverCalls);
    velk_shim_change made;
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        problem = change(operation, item, number, text, notify, &made);
    }
    if (!problem.isEmpty()) {
        writeProblem(problem);
        return;
    }
    tell(made, origin);
}

void velk_facility_state::reportRouter(int device, int destination, int source)
{
    // A temporary reporter is enough, as the call ends before it is destroyed. The null driver
    // equals no entry's driver, so tell() skips nobody who sees the device.
    driverReporter(this, nullptr).reportRouter(device, destination, source);
}

void velk_facility_state::reportInfo(int device, int index, const std::string& text)
{
    driverReporter(this, nullptr).reportInfo(device, index, text);
}

void velk_facility_state::reportGpi(int device, int index, bool state)
{
    driverReporter(this, nullptr).reportGpi(device, index, state);
}

void velk_facility_state::reportName(int device, int database, int index, const std::string& name, bool notify)
{
    driverReporter(this, nullptr).reportName(device, database, index, name, notify);
}
