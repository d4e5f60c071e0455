/*
 * Runs each log driver in a circle with the simulated facility: the comms client calls a watcher,
 * which turns the call into a change for its driver, and what the driver reports is injected back
 * through the reporter. One running object holds the three parts that point at each other. A
 * driver's watcher is registered before the driver starts, and the routers are polled last, so the
 * answers find both ready.
 */
#include "hostDrivers.h"

#include "velk_facility_reporter.h"
#include "velk_log_driver.h"
#include "velk_shim_loader.h"
#include "velk_shim_simulation.h"

#include <QDebug>
#include <QStringList>

namespace {
// Reports as the device's own changes in the embedded facility.
class simulationReporter : public velk_facility_reporter
{
public:
    void reportRouter(int device, int destination, int source) override
    {
        velk_shim_simulation::injectRouter(device, destination, source);
    }
    void reportInfo(int device, int index, const std::string& text) override
    {
        velk_shim_simulation::injectInfo(device, index, text.c_str());
    }
    void reportGpi(int device, int index, bool state) override { velk_shim_simulation::injectGpi(device, index, state); }
    // The last argument has no place in the injected change and is dropped.
    void reportName(int device, int database, int index, const std::string& name, bool) override
    {
        velk_shim_simulation::injectDatabaseName(device, database, index, name.c_str());
    }
};

// Hands the changes of the watched devices to the driver, as the facility
// service does.
class watcher : public IccClientCallback
{
public:
    explicit watcher(velk_facility_driver* driver)
        : m_driver(driver)
    {
    }
    void cccRtrRevertive(int device, int index, int source) override
    {
        m_driver->changed(velk_shim_change::router(device, index, source));
    }
    void cccInfoRevertive(int device, int index, const char* text) override
    {
        m_driver->changed(velk_shim_change::info(device, index, text ? text : ""));
    }
    void cccGpiRevertive(int device, int index, bool state) override
    {
        m_driver->changed(velk_shim_change::gpi(device, index, state));
    }
    // The callback gives the index before the database, the change takes them the other way round;
    // both are int, so a mix-up would still compile.
    void cccDatabaseChange(int device, int index, int database) override
    {
        m_driver->changed(velk_shim_change::database(device, database, index));
    }

private:
    velk_facility_driver* m_driver;
};
}

struct hostDrivers::running
{
    explicit running(const velk_log_driver_settings& settings)
        : driver(settings)
        , watching(&driver)
    {
    }
    // The order of these members matters: the driver exists before the watcher takes its address,
    // and at the end the watcher goes first, then the driver, then the reporter it was started
    // with.
    simulationReporter reporter;
    velk_log_driver driver;
    watcher watching;
};

hostDrivers::hostDrivers() = default;

hostDrivers::~hostDrivers()
{
    velk_dll_client_shim* shim = velk_shim_loader::csiShim();
    // Two loops, not one: a driver that still runs while another is being stopped may report a
    // change, and no watcher may pass that on to a stopped driver.
    for (const auto& r : m_drivers)
        shim->unreg(&r->watching, 0, 0);
    for (const auto& r : m_drivers)
        r->driver.stop();
}

int hostDrivers::startFromFacility()
{
    velk_dll_client_shim* shim = velk_shim_loader::csiShim();
    for (const velk_log_driver_settings& settings : velk_log_driver_settings::ofFacility()) {
        auto r = std::make_unique<running>(settings);
        QStringList routers;
        for (int router : r->driver.watched()) {
            // Asks for destinations 1 to 4096, the same range that is polled below.
            shim->reg(&r->watching, router, 1, 4096, 0);
            routers.append(QString::number(router));
        }
        r->driver.start(&r->reporter);
        // What the routers show now, so that only what changes is a take.
        for (int router : r->driver.watched())
            shim->routerPoll(router, 1, 4096, false);
        qInfo().noquote() << QStringLiteral("velk-panel-host: log driver %1 runs, logging the takes of router %2 into %3")
                                  .arg(QString::number(settings.device), routers.join(QStringLiteral(", ")),
                                       settings.database);
        // Moves only the pointer: the watcher and reporter addresses handed out above stay valid
        // when the vector grows.
        m_drivers.push_back(std::move(r));
    }
    // Drivers started by an earlier call are counted too.
    return int(m_drivers.size());
}
