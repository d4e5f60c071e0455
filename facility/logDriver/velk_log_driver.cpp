/*
 * Turns router changes, and invented entries at a set interval, into log entries; each is written
 * to the database if that is open and reported as an information revertive. changed only queues,
 * on its caller's thread, while run makes and logs the entries on the driver's own. m_lock guards
 * the queue, the known routes, the stop flag and the counters. It is released during database
 * writes and reports, so a slow one does not hold up changed.
 */
#include "velk_log_driver.h"

#include "demoLogMix.h"
#include "logDatabase.h"
#include "logEntry.h"
#include "velk_cachedData.h"
#include "velk_codes.h"
#include "velk_system.h"
#include "wallClock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace {
QString deviceFile(int device)
{
    // The number is padded to three digits: device 7 reads dev_007.ini.
    return velk_systemRoot() + QStringLiteral("/config/system/dev_%1.ini").arg(device, 3, 10, QLatin1Char('0'));
}

QString profile(const QString& file, const char* section, const char* key)
{
    char text[256] = {};
    velk_getPrivateProfileString(section, key, "", text, sizeof text, QFile::encodeName(file).constData());
    return QString::fromUtf8(text);
}

// The router's name for a source (database 0) or a destination (database 1).
QString routerName(int router, int database, int index)
{
    const QString name = profile(deviceFile(router), database == 0 ? "Database_0" : "Database_1",
                                 QByteArray::number(index).constData());
    return name.isEmpty() ? QString::number(index) : name;
}

// The instance a router's destination belongs to: the one on that device
// whose offset is the highest below the destination.
const instanceInfo* instanceOf(int router, int destination)
{
    const instanceInfo* best = nullptr;
    for (const instanceInfo& instance : velk_instance_lookup::instances) {
        // The offset must lie strictly below the destination. With instances at offsets 0 and 16,
        // destination 16 belongs to the first and 17 to the second.
        if (instance.composite || instance.device != router || instance.offset >= destination)
            continue;
        if (!best || instance.offset > best->offset)
            best = &instance;
    }
    return best;
}
}

std::vector<velk_log_driver_settings> velk_log_driver_settings::ofFacility()
{
    std::vector<velk_log_driver_settings> found;
    const QDir system(velk_systemRoot() + QStringLiteral("/config/system"));
    const QStringList files = system.entryList({QStringLiteral("dev_*.ini")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString file = system.filePath(name);
        const QString database = profile(file, "LogDriver", "Database");
        // A device file that names no database has no log driver.
        if (database.isEmpty())
            continue;
        velk_log_driver_settings settings;
        // Cuts "dev_" and ".ini", four characters each: dev_012.ini has 11, so the three from
        // position 4 give 12.
        settings.device = name.mid(4, name.size() - 8).toInt();
        settings.database = database;
        for (const QString& router : profile(file, "LogDriver", "Routers").split(QLatin1Char(','), Qt::SkipEmptyParts))
            settings.routers.push_back(router.trimmed().toInt());
        // A missing or non-numeric value becomes 0, which run takes as no timed entries.
        settings.everyMs = profile(file, "LogDriver", "EveryMs").toInt();
        found.push_back(settings);
    }
    return found;
}

velk_log_driver::velk_log_driver(const velk_log_driver_settings& settings)
    : m_settings(settings)
{
    // A relative path is taken from the system root; an empty one stays empty, so that run opens
    // no database.
    m_databaseFile = QFileInfo(settings.database).isAbsolute() || settings.database.isEmpty()
        ? settings.database
        : velk_systemRoot() + QLatin1Char('/') + settings.database;
    // The instances are read at the first lookup; here, before the thread reads them.
    QString altId;
    velk_instance_lookup::lookup(QString(), altId, nullptr, nullptr, nullptr);
}

velk_log_driver::~velk_log_driver()
{
    // Destroying a std::thread that is still joinable ends the process, so it is joined first.
    stop();
}

void velk_log_driver::start(velk_facility_reporter* reporter)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A second start while the thread runs does nothing; after stop has joined it, the driver can
    // start again.
    if (m_thread.joinable())
        return;
    m_reporter = reporter;
    m_stopping = false;
    velk_wallClockPrepare();
    m_thread = std::thread([this] { run(); });
}

void velk_log_driver::stop()
{
    {
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep. The lock is released before the join, because run needs it to wake and
        // leave.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void velk_log_driver::changed(const velk_shim_change& change)
{
    if (change.kind != velk_shim_change::Router)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        const auto known = m_routes.find({change.device, change.index});
        // A destination's first value is only remembered, as nothing shows that it changed. If
        // destination 5 reports 3, 3 and then 7, only the 7 is queued.
        const bool take = known != m_routes.end() && known->second != change.value;
        m_routes[{change.device, change.index}] = change.value;
        if (!take)
            return;
        m_changes.push_back(change);
    }
    m_wake.notify_all();
}

int velk_log_driver::logged() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logged;
}

logEntry velk_log_driver::takeEntry(const velk_shim_change& change)
{
    // This is the time at which the driver's thread takes the change from the queue, not when
    // changed was called.
    const velk_wallClockTime now = velk_wallClockNow();
    const instanceInfo* instance = instanceOf(change.device, change.index);
    logEntry entry;
    entry.when = now.when;
    entry.msec = now.msec;
    entry.device = instance ? instance->id : QStringLiteral("ROUTER_%1").arg(change.device);
    entry.group = instance && !instance->location.isEmpty() ? instance->location : QStringLiteral("MCR");
    // One process per destination, such as rtr2.dest5, so the current state keeps one row for it,
    // replaced at each change.
    entry.process = QStringLiteral("rtr%1.dest%2").arg(change.device).arg(change.index);
    entry.level = LevelInfo;
    entry.state = StateOff;
    // Both names go into one arg call, so a "%1" within a name is not replaced in turn.
    entry.text = QStringLiteral("%1 now shows %2")
                     .arg(routerName(change.device, 1, change.index), routerName(change.device, 0, change.value));
    return entry;
}

void velk_log_driver::log(const logEntry& entry, logDatabase* database)
{
    // A failed write is only warned about; the entry is still counted and reported.
    if (database && database->isOpen() && !database->write(entry))
        qWarning().noquote() << QStringLiteral("velk_log_driver %1: cannot write the entry: %2")
                                  .arg(m_settings.device)
                                  .arg(database->lastError());
    int slot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        slot = m_nextSlot;
        // The slots run from 1 to 1000: after 999 comes 1000, and after 1000 comes 1.
        m_nextSlot = m_nextSlot % 1000 + 1;
        ++m_logged;
    }
    m_reporter->reportInfo(m_settings.device, slot, entry.revertiveText());
}

void velk_log_driver::run()
{
    // The database is written when it exists; the tool makes it.
    logDatabase database(QStringLiteral("velk_log_driver.%1").arg(m_settings.device));
    if (!m_databaseFile.isEmpty() && !database.open(m_databaseFile, false))
        qWarning().noquote() << QStringLiteral("velk_log_driver %1: reports entries without storing them: %2")
                                  .arg(m_settings.device)
                                  .arg(database.lastError());

    demoLogMix mix(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto every = std::chrono::milliseconds(m_settings.everyMs);
    auto due = std::chrono::steady_clock::now() + every;
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        // The condition guards against spurious wake-ups; with an interval, the wait also ends
        // when the next invented entry is due.
        if (m_settings.everyMs > 0)
            m_wake.wait_until(guard, due, [this] { return m_stopping || !m_changes.empty(); });
        else
            m_wake.wait(guard, [this] { return m_stopping || !m_changes.empty(); });
        if (m_stopping)
            break;
        std::deque<velk_shim_change> changes;
        // Takes the whole queue at once, so that changed can go on queuing while these are logged.
        // The lock must be free here, since log takes it itself.
        changes.swap(m_changes);
        guard.unlock();
        for (const velk_shim_change& change : changes)
            log(takeEntry(change), &database);
        if (m_settings.everyMs > 0 && std::chrono::steady_clock::now() >= due) {
            const velk_wallClockTime now = velk_wallClockNow();
            log(mix.next(now.when, now.msec), &database);
            // Counted from now and not from the last due time, so that slow work causes no burst.
            // With 500 ms, an entry due at 1000 but finished at 1800 puts the next at 2300.
            due = std::chrono::steady_clock::now() + every;
        }
        guard.lock();
    }
}
