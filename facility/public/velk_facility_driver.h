#pragma once
// A driver that runs inside the facility service and serves some of its
// devices, as a log driver or the navigation device does on a real facility.
//
// The service asks for devices() and watched() once, when the driver is
// added; a device it serves that has no device file becomes known without a
// router or name databases (its information slots and GPIs work as every
// device's do). Then:
// - start() gives the driver the reporter through which it reports changes of
//   its own; right after it, changed() tells it the route of every
//   destination of each router it watches, as the routes stand, so that it
//   knows where it starts.
// - command() sees each command for one of its devices before the service
//   applies it; returning true takes the command over: the service applies
//   nothing, and the driver reports what the command changed, if anything.
// - changed() sees each change of a device it serves or watches, after it was
//   applied and published, whether a command or another driver's report made
//   it. A driver's own reports are not shown back to it.
// command() and changed() are called one at a time, never two at once, in the
// order the changes were made: on the service's network thread for commands,
// on the reporting driver's thread for reports. They should return soon:
// commands wait meanwhile. A driver may report from inside them, and from
// a thread of its own, which it stops in stop(); the service calls stop()
// before it lets go of the reporter. A driver must not report while it holds
// a lock that its command() or changed() takes.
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

    // The devices it serves.
    virtual std::vector<int> devices() const = 0;
    // Other devices whose changes it wants to see, such as the routers whose
    // takes a log driver logs.
    virtual std::vector<int> watched() const { return {}; }
    virtual void start(velk_facility_reporter* reporter) { (void)reporter; }
    virtual bool command(const velk_shim_wire::Command& command) { (void)command; return false; }
    virtual void changed(const velk_shim_change& change) { (void)change; }
    virtual void stop() {}
};
