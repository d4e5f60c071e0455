#pragma once
// The demo facility's log driver: a device whose information revertives are
// the facility's new log entries, in the log control's layout, and which
// writes each entry to the log database as well, so that a reload shows what
// arrived live. It logs the takes of the routers it watches, and now and
// then something else from the facility's usual mix.
//
// A velk_facility_driver, so that either host runs it: the facility service
// of a networked facility, and the panel host of an embedded one
// (host/hostDrivers), which tells it of the watched routers' changes through
// the comms client and turns its reports into the simulated device's.
//
// Threads. The driver owns one thread, from start() to stop(), which writes
// the database (its connection lives there) and reports. changed() may be
// called on any thread; it only queues, and never holds the lock while the
// driver reports. stop() ends the thread and returns once nothing of the
// driver runs any more; the host lets go of the reporter after that.

#include "velk_facility_driver.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct velk_log_driver_settings
{
    int device = 0;           // the driver's own device; its slots 1 to 1000 carry the entries
    QString database;         // the SQLite log database; relative to %CC_ROOT%/%CC_SYSTEM%
    std::vector<int> routers; // whose takes are logged
    int everyMs = 0;          // another entry of the facility this often; 0: none

    // The log drivers the facility's device files name: a device file with
    // a section [LogDriver] (keys Database, Routers as a comma list, EveryMs).
    static std::vector<velk_log_driver_settings> ofFacility();
};

class velk_log_driver : public velk_facility_driver
{
public:
    explicit velk_log_driver(const velk_log_driver_settings& settings);
    ~velk_log_driver() override;
    velk_log_driver(const velk_log_driver&) = delete;
    velk_log_driver& operator=(const velk_log_driver&) = delete;

    const velk_log_driver_settings& settings() const { return m_settings; }

    // Its own device, and the routers whose takes it logs.
    std::vector<int> devices() const override { return {m_settings.device}; }
    std::vector<int> watched() const override { return m_settings.routers; }

    // Reports through `reporter` until stop().
    void start(velk_facility_reporter* reporter) override;
    void stop() override;
    // A change of a watched router; any thread; other changes are no takes.
    // The first route the driver hears of for a destination is what it knows
    // from then on, not a take (its host tells it the routes when it starts
    // it); a route that stays as it was is no take either.
    void changed(const velk_shim_change& change) override;

    // Entries logged so far (tests).
    int logged() const;

private:
    void run();
    void log(const struct logEntry& entry, class logDatabase* database);
    struct logEntry takeEntry(const velk_shim_change& change);

    const velk_log_driver_settings m_settings;
    velk_facility_reporter* m_reporter = nullptr; // set by start(), before the thread
    QString m_databaseFile;

    mutable std::mutex m_lock; // guards the members below
    std::condition_variable m_wake;
    std::deque<velk_shim_change> m_changes;
    std::map<std::pair<int, int>, int> m_routes; // (router, destination) to source
    bool m_stopping = false;
    int m_logged = 0;
    int m_nextSlot = 1;
    std::thread m_thread;
};
