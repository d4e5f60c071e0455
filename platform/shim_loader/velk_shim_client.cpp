#include "velk_shim_client.h"

#include <QDebug>
#include <cstdlib>

namespace {
void writeProblem(const QString& problem)
{
    if (!problem.isEmpty())
        qDebug().noquote() << problem;
}

QString unknownDevice(const char* operation, int device)
{
    return QStringLiteral("velk_shim_loader: %1: unknown device %2").arg(QLatin1String(operation)).arg(device);
}

QString noIndex(const char* operation, int device, const char* what, int index)
{
    return QStringLiteral("velk_shim_loader: %1: device %2 has no %3 %4")
        .arg(QLatin1String(operation))
        .arg(device)
        .arg(QLatin1String(what))
        .arg(index);
}

// Why the device cannot answer for this database entry, or empty when it can.
QString entryProblem(const char* operation, int device, const velk_shim_device* d, int database, int index)
{
    if (!d)
        return unknownDevice(operation, device);
    if (!velk_shim_device::hasDatabase(database))
        return noIndex(operation, device, "database", database);
    if (!d->hasEntry(database, index))
        return QStringLiteral("velk_shim_loader: %1: device %2 has no entry %3 in database %4")
            .arg(QLatin1String(operation))
            .arg(device)
            .arg(index)
            .arg(database);
    return {};
}

// How the last command and registration write down their arguments.
std::string asText(const char* text)
{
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

velk_dll_client_shim* velk_shim_loader::csiShim()
{
    return velk_shim_client::instance();
}

void velk_shim_client::setRoute(const char* operation, int device, int destination, int source)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        if (!d)
            problem = unknownDevice(operation, device);
        else if (!d->hasDestination(destination))
            problem = noIndex(operation, device, "destination", destination);
        else if (!d->hasSource(source))
            problem = noIndex(operation, device, "source", source);
        else {
            d->setRoute(destination, source);
            m_delivery.post(velk_shim_change::router(device, destination, source));
        }
    }
    writeProblem(problem);
}

void velk_shim_client::setInfo(const char* operation, int device, int index, const char* text)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        if (!d)
            problem = unknownDevice(operation, device);
        else if (!velk_shim_device::hasSlot(index))
            problem = noIndex(operation, device, "information slot", index);
        else {
            const std::string value = text ? text : "";
            d->setInfo(index, value);
            m_delivery.post(velk_shim_change::info(device, index, value));
        }
    }
    writeProblem(problem);
}

void velk_shim_client::setGpi(const char* operation, int device, int index, bool state)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        if (!d)
            problem = unknownDevice(operation, device);
        else if (!velk_shim_device::hasSlot(index))
            problem = noIndex(operation, device, "GPI", index);
        else {
            d->setGpi(index, state);
            m_delivery.post(velk_shim_change::gpi(device, index, state));
        }
    }
    writeProblem(problem);
}

bool velk_shim_client::setName(const char* operation, int device, int database, int index, const char* name, bool notify)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        velk_shim_device* d = m_facility.device(device);
        problem = entryProblem(operation, device, d, database, index);
        if (problem.isEmpty()) {
            d->setName(database, index, name ? name : "");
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
    record(m_lastCommand, callLine("routerCrosspoint", device, source, destination, text, flag));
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
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = m_facility.device(device);
        problem = entryProblem("databaseName", device, d, database, index);
        if (problem.isEmpty())
            name = d->name(database, index);
    }
    writeProblem(problem);
    return problem.isEmpty();
}

int velk_shim_client::databaseIndex(int device, int database, const char* name)
{
    QString problem;
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = m_facility.device(device);
        const std::string wanted = name ? name : "";
        if (!d)
            problem = unknownDevice("databaseIndex", device);
        else if (!velk_shim_device::hasDatabase(database))
            problem = noIndex("databaseIndex", device, "database", database);
        else if ((index = d->indexOf(database, wanted)) < 0)
            // One pass: the name is data and may hold place markers itself.
            problem = QStringLiteral("velk_shim_loader: databaseIndex: device %1 has no name \"%2\" in database %3")
                          .arg(QString::number(device), QString::fromLatin1(wanted.c_str()), QString::number(database));
    }
    writeProblem(problem);
    return index;
}

bool velk_shim_client::reg(IccClientCallback* callback, int device, int first, int last, int option)
{
    record(m_lastRegistration, callLine("reg", device, first, last, option));
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_facility.device(device))
            problem = unknownDevice("reg", device);
        else if (!callback)
            problem = QStringLiteral("velk_shim_loader: reg: no callback for device %1").arg(device);
        else if (first > last)
            problem = QStringLiteral("velk_shim_loader: reg: device %1 range %2 to %3 is empty").arg(device).arg(first).arg(last);
        else
            m_delivery.reg(callback, device, first, last);
    }
    writeProblem(problem);
    return problem.isEmpty();
}

void velk_shim_client::unreg(IccClientCallback* callback, int device, int)
{
    // Not under the facility lock: the wait may need a callback's command to finish.
    m_delivery.unreg(callback, device);
}

void velk_shim_client::poll(PollKind kind, const char* operation, int device, int first, int last)
{
    QString problem;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const velk_shim_device* d = m_facility.device(device);
        if (!d) {
            problem = unknownDevice(operation, device);
        } else {
            const int size = kind == RouterPoll ? d->destinations() : int(velk_shim_device::slotCount);
            const int from = std::max(first, 1);
            const int to = std::min(last, size);
            if (from > to) {
                problem = QStringLiteral("velk_shim_loader: %1: device %2 has nothing in %3 to %4")
                              .arg(QLatin1String(operation))
                              .arg(device)
                              .arg(first)
                              .arg(last);
            } else {
                m_delivery.postRegistered(device, from, to, [&](int index) {
                    switch (kind) {
                    case RouterPoll:
                        return velk_shim_change::router(device, index, d->route(index));
                    case InfoPoll:
                        return velk_shim_change::info(device, index, d->info(index));
                    case GpiPoll:
                        break;
                    }
                    return velk_shim_change::gpi(device, index, d->gpi(index));
                });
            }
        }
    }
    writeProblem(problem);
}

void velk_shim_client::routerPoll(int device, int first, int last, bool)
{
    poll(RouterPoll, "routerPoll", device, first, last);
}

void velk_shim_client::infoPoll(int device, int first, int last, bool)
{
    poll(InfoPoll, "infoPoll", device, first, last);
}

void velk_shim_client::gpiPoll(int device, int first, int last, bool)
{
    poll(GpiPoll, "gpiPoll", device, first, last);
}

void velk_shim_client::reset()
{
    record(m_lastCommand, {});
    record(m_lastRegistration, {});
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_facility.clear();
    }
    // Outside the facility lock: a callback in progress may still be issuing a command.
    m_delivery.reset();
}
