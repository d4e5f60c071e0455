/*
 * Finds devices by number, reading each file once and keeping the result until clear().
 */
#include "velk_shim_facility.h"
#include "velk_system.h"

#include <QFileInfo>

QString velk_shim_facility::deviceFile(int number)
{
    // Pads to three digits: 7 gives dev_007.ini, 1234 gives dev_1234.ini.
    return velk_systemRoot() + QStringLiteral("/config/system/")
           + QStringLiteral("dev_%1.ini").arg(number, 3, 10, QLatin1Char('0'));
}

velk_shim_device* velk_shim_facility::device(int number)
{
    auto known = m_devices.find(number);
    if (known != m_devices.end())
        return known->second.get();
    if (number < 1)
        return nullptr;
    // An unknown number is looked for again next time: the file may appear later.
    const QString file = deviceFile(number);
    if (!QFileInfo(file).isFile())
        return nullptr;
    auto added = m_devices.emplace(number, std::make_unique<velk_shim_device>(file));
    // The map keeps ownership, so the pointer is good only until clear().
    return added.first->second.get();
}
