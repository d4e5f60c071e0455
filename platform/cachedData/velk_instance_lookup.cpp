#include "velk_cachedData.h"

#include "instancesFile.h"

QMap<QString, instanceInfo> velk_instance_lookup::instances;
QMap<QString, deviceTypeInfo> velk_instance_lookup::deviceTypes;

namespace {

bool loaded = false;

void ensureLoaded()
{
    if (!loaded)
        velk_instance_lookup::reload();
}

// The instance browser reads the map directly, so it is filled when the
// library is loaded. A process that names its facility only later (the host
// falls back to the demo facility in main) gets it at the first lookup.
bool loadWithLibrary()
{
    if (!qEnvironmentVariableIsEmpty("CC_ROOT"))
        ensureLoaded();
    return true;
}
const bool loadedWithLibrary = loadWithLibrary();

} // namespace

void velk_instance_lookup::reload()
{
    instancesFile file = velk_readInstancesFile();
    instances = file.instances;
    deviceTypes = file.deviceTypes;
    loaded = true;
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
