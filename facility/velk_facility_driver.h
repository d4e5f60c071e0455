#pragma once
// A driver that runs inside the facility service and serves some of its
// devices, as a log driver or the navigation device does on a real facility.
//
// The service asks for devices() once, when the driver is added; a device
// that has no device file becomes known without a router or name databases
// (its information slots and GPIs work as every device's do). Then:
// - command() sees each command for one of its devices before the service
//   applies it; returning true takes the command over: the service applies
//   nothing, and the driver reports what the command changed, if anything.
// - changed() sees each change that a command made to one of its devices,
//   after it was applied and published. A driver's own reports are not shown
//   back to it.
// Both run on the service's network thread, one call at a time, in the order
// the commands arrived, and should return soon: commands wait meanwhile. To
// report changes of its own accord the driver keeps the reporter it is given
// and calls it from its own thread; it stops that thread in stop(), which the
// service calls before it lets go of the reporter.
//
// To add a driver: build it into velk-facility and add it in facility/main.cpp
// before the service starts.

#include "velk_facility_reporter.h"
#include "velk_shim_change.h"
#include "velk_shim_wire.h"

#include <vector>

class velk_facility_driver
{
public:
    virtual ~velk_facility_driver() = default;

    virtual std::vector<int> devices() const = 0;
    virtual void start(velk_facility_reporter* reporter) { (void)reporter; }
    virtual bool command(const velk_shim_wire::Command& command) { (void)command; return false; }
    virtual void changed(const velk_shim_change& change) { (void)change; }
    virtual void stop() {}
};
