#pragma once
// The drivers of an embedded facility, run by the panel host itself: each
// is told of the changes of the devices it watches, through the comms
// client, and its own reports become changes of its device in the simulated
// facility, as a real driver's would. A networked facility runs its drivers
// in the facility service instead.
//
// Threads. The comms client calls the watchers on its thread; the drivers
// queue what they are told and report from their own threads. The
// destructor unregisters the watchers, then stops the drivers.

#include <memory>
#include <vector>

class hostDrivers
{
public:
    hostDrivers();
    ~hostDrivers();
    hostDrivers(const hostDrivers&) = delete;
    hostDrivers& operator=(const hostDrivers&) = delete;

    // Starts the log drivers the facility's device files name; one debug
    // line each. Returns how many run.
    int startFromFacility();

private:
    struct running;
    std::vector<std::unique_ptr<running>> m_drivers;
};
