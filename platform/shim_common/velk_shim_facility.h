#pragma once
// The devices of the simulated facility, each read from its file on first use.
// Not locked itself: the client guards it.

#include "velk_shim_device.h"

#include <map>
#include <memory>

class velk_shim_facility
{
public:
    // The device, read from %CC_ROOT%/%CC_SYSTEM%/config/system/dev_%03d.ini on
    // first use; null when there is no such file.
    velk_shim_device* device(int number);
    // Forgets every device; they are read again on next use.
    void clear() { m_devices.clear(); }

    static QString deviceFile(int number);

private:
    std::map<int, std::unique_ptr<velk_shim_device>> m_devices;
};
