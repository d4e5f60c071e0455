/*
 * Hands one queued change to a callback through the method that matches its kind; for a GPI, any
 * value but zero counts as true.
 */
#include "velk_shim_change.h"
#include "velk_shim_loader.h"

void velk_shim_change::deliverTo(IccClientCallback* callback) const
{
    switch (kind) {
    case Router:
        callback->cccRtrRevertive(device, index, value);
        break;
    case Info:
        callback->cccInfoRevertive(device, index, text.c_str());
        break;
    case Gpi:
        callback->cccGpiRevertive(device, index, value != 0);
        break;
    case Database:
        callback->cccDatabaseChange(device, index, value);
        break;
    }
}
