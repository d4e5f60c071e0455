/*
 * Tests the arguments of device operations and words the refusal, an empty text meaning that
 * nothing is wrong. The functions that take a device pointer test it for null before they use it,
 * and the first problem found is the one reported. The device is only read; nameIndex and
 * pollRange also hand back what they worked out through their out parameters.
 */
#include "velk_shim_checks.h"

#include "velk_text.h"
#include "velk_shim_device.h"

#include <algorithm>
#include <string>

namespace {
QString noIndex(const char* operation, int device, const char* what, int index)
{
    return QStringLiteral("%1: device %2 has no %3 %4")
        .arg(QLatin1String(operation))
        .arg(device)
        .arg(QLatin1String(what))
        .arg(index);
}
}

QString velk_shim_checks::unknownDevice(const char* operation, int device)
{
    return QStringLiteral("%1: unknown device %2").arg(QLatin1String(operation)).arg(device);
}

QString velk_shim_checks::route(const char* operation, int device, const velk_shim_device* d, int destination, int source)
{
    if (!d)
        return unknownDevice(operation, device);
    // The destination is tested before the source, so a command wrong in both is reported for its
    // destination.
    if (!d->hasDestination(destination))
        return noIndex(operation, device, "destination", destination);
    if (!d->hasSource(source))
        return noIndex(operation, device, "source", source);
    return {};
}

QString velk_shim_checks::slot(const char* operation, int device, const velk_shim_device* d, const char* what, int index)
{
    if (!d)
        return unknownDevice(operation, device);
    if (!velk_shim_device::hasSlot(index))
        return noIndex(operation, device, what, index);
    return {};
}

QString velk_shim_checks::entry(const char* operation, int device, const velk_shim_device* d, int database, int index)
{
    if (!d)
        return unknownDevice(operation, device);
    if (!velk_shim_device::hasDatabase(database))
        return noIndex(operation, device, "database", database);
    // The entry test comes after the database test, since an entry number means something only
    // within a database that exists.
    if (!d->hasEntry(database, index))
        return QStringLiteral("%1: device %2 has no entry %3 in database %4")
            .arg(QLatin1String(operation))
            .arg(device)
            .arg(index)
            .arg(database);
    return {};
}

QString velk_shim_checks::text(const char* operation, int device, const velk_shim_device& d, const std::string& text)
{
    // The limit counts bytes of the std::string, not characters, and a text of exactly that length
    // passes.
    if (text.size() <= size_t(d.textLength()))
        return {};
    return QStringLiteral("%1: device %2 holds texts of at most %3 bytes; refused one of %4 bytes")
        .arg(QLatin1String(operation))
        .arg(device)
        .arg(d.textLength())
        .arg(qulonglong(text.size()));
}

QString velk_shim_checks::nameIndex(int device, const velk_shim_device* d, int database, const char* name, int* index)
{
    *index = -1;
    // A null name is searched as an empty one, because std::string must not be built from a null
    // pointer.
    const std::string wanted = name ? name : "";
    if (!d)
        return unknownDevice("databaseIndex", device);
    if (!velk_shim_device::hasDatabase(database))
        return noIndex("databaseIndex", device, "database", database);
    if ((*index = d->indexOf(database, wanted)) < 0)
        // One pass: the name is data and may hold place markers itself.
        return QStringLiteral("databaseIndex: device %1 has no name \"%2\" in database %3")
            .arg(QString::number(device), velk_fromBytes(wanted), QString::number(database));
    return {};
}

QString velk_shim_checks::registration(int device, const velk_shim_device* d, bool hasCallback, int first, int last)
{
    if (!d)
        return unknownDevice("reg", device);
    if (!hasCallback)
        return QStringLiteral("reg: no callback for device %1").arg(device);
    // first and last may be equal, which registers a single index; the range is not compared with
    // the device's size here.
    if (first > last)
        return QStringLiteral("reg: device %1 range %2 to %3 is empty").arg(device).arg(first).arg(last);
    return {};
}

QString velk_shim_checks::pollRange(const char* operation, int device, const velk_shim_device* d, bool router,
                                    int first, int last, int* from, int* to)
{
    if (!d)
        return unknownDevice(operation, device);
    // Indexes start at 1. On a router with 64 destinations, 0 to 500 becomes 1 to 64, while 70 to
    // 80 gives from 70 and to 64 and is refused, with the range as asked for in the message.
    const int size = router ? d->destinations() : int(velk_shim_device::slotCount);
    *from = std::max(first, 1);
    *to = std::min(last, size);
    if (*from > *to)
        return QStringLiteral("%1: device %2 has nothing in %3 to %4")
            .arg(QLatin1String(operation))
            .arg(device)
            .arg(first)
            .arg(last);
    return {};
}
