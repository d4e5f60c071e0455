#pragma once
// The device state of the networked facility, as the facility service holds
// it: every device of the facility's device files (and of its drivers), each
// command applied to it, and every change numbered and handed to the
// publisher as a retained state message (velk_shim_wire.h).
//
// Thread contract: apply() runs on the service's network thread; reports come
// from any thread. m_driverCalls is held while a change is made and shown to
// the drivers, so they are called one at a time in the order of the changes;
// it is recursive, as a driver may report from inside a call. m_lock, taken
// after it, guards the devices, the numbering and the record of what was
// published, and is held while the publisher is called, so messages leave in
// the order of their numbers. Drivers are called without m_lock.

#include "velk_facility_driver.h"
#include "velk_facility_reporter.h"
#include "velk_facility_stateFile.h"
#include "velk_shim_device.h"
#include "velk_shim_wire.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class velk_facility_state : public velk_facility_reporter
{
public:
    using publisher = std::function<void(const std::string& topic, const std::string& payload)>;

    // Reads every config/system/dev_NNN.ini of %CC_ROOT%/%CC_SYSTEM%; `start`
    // numbers this run (velk_shim_wire.h). Publishes nothing yet.
    velk_facility_state(uint64_t start, publisher publish);
    ~velk_facility_state();

    // Borrowed; before the first command. The devices it serves join the
    // facility.
    void addDriver(velk_facility_driver* driver);
    // Starts each driver with a reporter of its own, then tells it the
    // routes of the routers it watches.
    void startDrivers();
    void stopDrivers();

    // Applies a workstation's command; the line that says why it was refused,
    // or empty.
    QString apply(const velk_shim_wire::Command& command);
    // The facility's description, then every value of this run, in the order
    // of their numbers: all a broker that lost its retained state needs.
    // Returns how many values.
    size_t publishAll();

    std::vector<int> devices() const;
    uint64_t start() const;

    // Takes over the state an earlier run kept (before the drivers start and
    // anything is published): its run and numbering go on, and each value the
    // devices can still hold replaces the device files' one. What the kept
    // state lacks (a device or index added since) is numbered anew. Returns
    // how many values it took.
    size_t restore(const velk_facility_stateFile::Contents& kept);
    // The run, its numbering and every value, as restore() takes them.
    velk_facility_stateFile::Contents kept() const;

    // velk_facility_reporter: reports of no driver, shown to every driver of
    // the device.
    void reportRouter(int device, int destination, int source) override;
    void reportInfo(int device, int index, const std::string& text) override;
    void reportGpi(int device, int index, bool state) override;
    void reportName(int device, int database, int index, const std::string& name, bool notify) override;

private:
    struct published
    {
        velk_shim_wire::Value value;
        std::string topic;
        std::string payload;
    };

    class driverReporter;
    struct driverEntry
    {
        velk_facility_driver* driver;  // borrowed
        std::vector<int> served;
        std::vector<int> watched;
        std::unique_ptr<driverReporter> reporter;  // owned: reports as this driver's

        bool sees(int device) const;
    };

    // Checks and applies one change (m_lock held); the problem, or empty.
    QString change(const char* operation, const velk_shim_wire::Item& item, int value, const std::string& text,
                   bool notify, velk_shim_change* made);
    void record(const velk_shim_wire::Item& item, const velk_shim_wire::Value& value);  // m_lock held
    // Shows a change to every driver that serves or watches its device, but
    // the one whose report it was (m_driverCalls held).
    void tell(const velk_shim_change& made, const velk_facility_driver* origin);
    void report(const char* operation, const velk_shim_wire::Item& item, int value, const std::string& text,
                bool notify, const velk_facility_driver* origin);

    const publisher m_publish;
    std::vector<driverEntry> m_drivers;

    std::recursive_mutex m_driverCalls;

    mutable std::mutex m_lock;
    uint64_t m_start;
    std::map<int, std::unique_ptr<velk_shim_device>> m_devices;
    uint64_t m_sequence;
    std::map<velk_shim_wire::Item, published> m_published;  // the last value of each item
};
