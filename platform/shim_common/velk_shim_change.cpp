/*
 * Builds a change from a device's present state and hands a change to the callback slot for its
 * kind.
 */
#include "velk_shim_change.h"
#include "velk_shim_device.h"
#include "velk_shim_loader.h"

velk_shim_change velk_shim_change::state(Kind kind, int device, const velk_shim_device& d, int index)
{
    switch (kind) {
    case Router:
        return router(device, index, d.route(index));
    case Info:
        return info(device, index, d.info(index));
    case Gpi:
    case Database:
        break;
    }
    return gpi(device, index, d.gpi(index));
}

void velk_shim_change::deliverTo(IccClientCallback* callback) const
{
    switch (kind) {
    case Router:
        callback->cccRtrRevertive(device, index, value);
        break;
    case Info:
        // The pointer refers to this change's own text and is valid only while the change lives.
        callback->cccInfoRevertive(device, index, text.c_str());
        break;
    case Gpi:
        callback->cccGpiRevertive(device, index, value != 0);
        break;
    case Database:
        // value holds the database number here: database(1, 5, 3) arrives as device 1, index 3,
        // value 5.
        callback->cccDatabaseChange(device, index, value);
        break;
    }
}
