/*
 * Answers queries about instances from static maps that are filled from the instances file. Each
 * lookup passes through ensureLoaded(), which runs reload() on first use, then finds the record by
 * its id and copies the wanted fields out. An unknown id or parameter gives false and leaves the
 * outputs untouched.
 */
#include "velk_cachedData.h"

#include "instancesFile.h"

#include <QMutex>
#include <atomic>

QMap<QString, instanceInfo> velk_instance_lookup::instances;
QMap<QString, deviceTypeInfo> velk_instance_lookup::deviceTypes;

namespace {

std::atomic<bool> loaded{false};
QMutex loadLock;

// The file is read at the first lookup, not when the library is loaded: a
// process pays for it only when it asks for an instance. Readers of the maps
// themselves (the instance browser) look up once first.
void ensureLoaded()
{
    if (loaded.load(std::memory_order_acquire))
        return;
    // Threads that arrive during the first load wait here; the second check then finds the flag
    // set and skips another read.
    QMutexLocker lock(&loadLock);
    if (!loaded.load(std::memory_order_relaxed))
        velk_instance_lookup::reload();
}

} // namespace

void velk_instance_lookup::reload()
{
    instancesFile file = velk_readInstancesFile();
    instances = file.instances;
    deviceTypes = file.deviceTypes;
    // Stored last, with release order, so that a thread whose acquire load sees true also sees the
    // filled maps. A missing or malformed file counts as loaded too: the empty maps stay until the
    // next reload().
    loaded.store(true, std::memory_order_release);
}

bool velk_instance_lookup::lookup(const QString& instance, QString& altId, int* device, int* slot, char* type)
{
    ensureLoaded();
    const auto found = instances.constFind(instance);
    if (found == instances.constEnd())
        return false;
    altId = found->altId;
    if (device)
        *device = found->device;
    if (slot)
        *slot = found->slot;
    if (type)
        *type = found->type;
    return true;
}

bool velk_instance_lookup::lookup(const QString& instance, const QString& parameter, QString& altId,
                                  int* device, int* offset, int* slot, char* type)
{
    ensureLoaded();
    const auto found = instances.constFind(instance);
    if (found == instances.constEnd())
        return false;
    const auto param = found->params.constFind(parameter);
    if (param == found->params.constEnd())
        return false;
    altId = found->altId;
    if (device)
        *device = found->device;
    // A parameter's offset counts from its instance's: 100 for the instance and 4 for the
    // parameter give 104. The slot is the parameter's own.
    if (offset)
        *offset = found->offset + param->offset;
    if (slot)
        *slot = param->slot;
    if (type)
        *type = found->type;
    return true;
}

bool velk_instance_lookup::lookupType(const QString& instance, QString& type)
{
    ensureLoaded();
    const auto found = instances.constFind(instance);
    if (found == instances.constEnd())
        return false;
    type = found->typeName;
    return true;
}
