#pragma once
// What the facility service offers the drivers that run inside it: changes
// reported as the device's own, applied, published and delivered to every
// client like a command's. May be called from any thread, also from inside
// the driver's command() and changed(). A report the device cannot take
// (an index out of range) changes nothing and writes one line.

#include <string>

class velk_facility_reporter
{
public:
    virtual void reportRouter(int device, int destination, int source) = 0;
    virtual void reportInfo(int device, int index, const std::string& text) = 0;
    virtual void reportGpi(int device, int index, bool state) = 0;
    virtual void reportName(int device, int database, int index, const std::string& name, bool notify) = 0;

protected:
    ~velk_facility_reporter() = default;
};
