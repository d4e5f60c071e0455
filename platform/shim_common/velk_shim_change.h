#pragma once
// One change (or polled state) on its way to the callbacks registered for it.

#include <cstdint>
#include <string>

class IccClientCallback;
class velk_shim_device;

struct velk_shim_change
{
    enum Kind { Router, Info, Gpi, Database };

    Kind kind = Router;
    int device = 0;
    int index = 0;     // destination, slot, GPI or database entry
    int value = 0;     // source, GPI state (0/1) or database number
    std::string text;  // information text, whole
    uint64_t sequence = 0;  // set by the delivery queue

    static velk_shim_change router(int device, int destination, int source) { return {Router, device, destination, source, {}}; }
    static velk_shim_change info(int device, int index, const std::string& text) { return {Info, device, index, 0, text}; }
    static velk_shim_change gpi(int device, int index, bool state) { return {Gpi, device, index, state ? 1 : 0, {}}; }
    static velk_shim_change database(int device, int database, int index) { return {Database, device, index, database, {}}; }

    // What a poll reports: the device's current route, text or GPI state at the index.
    static velk_shim_change state(Kind kind, int device, const velk_shim_device& d, int index);

    // Calls the callback's slot for this kind of change.
    void deliverTo(IccClientCallback* callback) const;
};
