/*
 * Builds the starting state of a simulated device and looks up its names. Both constructors size
 * the two name databases first and then lay out the routes, one per destination. Entries are
 * numbered from 1 for callers and stored from 0.
 */
#include "velk_shim_device.h"
#include "velk_system.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Databases larger than this are taken as typing errors in the file.
const int largestDatabase = 65536;

std::string profileString(const QByteArray& file, const char* section, const char* key)
{
    char buffer[256];
    velk_getPrivateProfileString(section, key, "", buffer, sizeof buffer, file.constData());
    return buffer;
}
}

velk_shim_device::velk_shim_device(const QString& file)
    : m_info(slotCount)
    , m_gpi(slotCount, false)
{
    const QByteArray path = file.toLocal8Bit();
    for (int database = 0; database < 2; ++database) {
        const std::string sizeKey = "DatabaseSize_" + std::to_string(database);
        // A value without a leading number reads as 0 and leaves the database empty; 70000 is cut
        // to 65536.
        int size = std::atoi(profileString(path, "Database", sizeKey.c_str()).c_str());
        if (size < 0)
            size = 0;
        if (size > largestDatabase)
            size = largestDatabase;
        const std::string section = "Database_" + std::to_string(database);
        m_names[database].resize(size_t(size));
        // Keys count from 1: key 1 fills element 0.
        for (int index = 1; index <= size; ++index)
            m_names[database][size_t(index - 1)] = profileString(path, section.c_str(), std::to_string(index).c_str());
    }
    // Empty text keeps the default length; otherwise 70000 becomes 60000, and text that is no
    // number becomes 1.
    const std::string length = profileString(path, "Device", "TextLength");
    if (!length.empty())
        m_textLength = std::clamp(std::atoi(length.c_str()), 1, int(largestTextLength));
    // Needs both databases sized: the number of routes and the starting source come from them.
    startRoutes();
}

velk_shim_device::velk_shim_device(int sources, int destinations, int textLength)
    : m_textLength(std::clamp(textLength, 1, int(largestTextLength)))
    , m_info(slotCount)
    , m_gpi(slotCount, false)
{
    m_names[0].resize(size_t(std::clamp(sources, 0, largestDatabase)));
    m_names[1].resize(size_t(std::clamp(destinations, 0, largestDatabase)));
    startRoutes();
}

void velk_shim_device::startRoutes()
{
    m_routes.assign(size_t(destinations()), sources() > 0 ? 1 : 0);
}

bool velk_shim_device::hasEntry(int database, int index) const
{
    // The database is checked first, as it indexes a two-element array.
    return hasDatabase(database) && index >= 1 && index <= int(m_names[database].size());
}

int velk_shim_device::indexOf(int database, const std::string& name) const
{
    // An entry without a name is not found by the empty name.
    if (!hasDatabase(database) || name.empty())
        return -1;
    for (size_t i = 0; i < m_names[database].size(); ++i) {
        if (m_names[database][i] == name)
            return int(i) + 1;
    }
    return -1;
}
