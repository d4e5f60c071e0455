#pragma once
// The state of one simulated device: its router (destination to source), its
// information slots, its GPIs and its two name databases (0 sources,
// 1 destinations), read from the device's file in config/system.

#include <QString>
#include <string>
#include <vector>

class velk_shim_device
{
public:
    enum { slotCount = 4096 };
    // The longest text a slot or a name holds, in bytes, unless the device
    // file says otherwise ("TextLength=" in [Device]), and the most it may say.
    enum { defaultTextLength = 4096, largestTextLength = 60000 };

    // Reads the sizes and names of the device file; every destination starts
    // on source 1 (0 when the router has no sources), texts empty, GPIs off.
    explicit velk_shim_device(const QString& file);
    // A device of these sizes in the same starting state, names empty: the
    // networked client's copy of a device that the facility service holds.
    velk_shim_device(int sources, int destinations, int textLength = defaultTextLength);

    int sources() const { return int(m_names[0].size()); }
    int destinations() const { return int(m_names[1].size()); }
    int textLength() const { return m_textLength; }

    bool hasDestination(int destination) const { return destination >= 1 && destination <= destinations(); }
    bool hasSource(int source) const { return source >= 1 && source <= sources(); }
    static bool hasSlot(int index) { return index >= 1 && index <= slotCount; }
    bool hasEntry(int database, int index) const;
    static bool hasDatabase(int database) { return database == 0 || database == 1; }

    int route(int destination) const { return m_routes[size_t(destination - 1)]; }
    void setRoute(int destination, int source) { m_routes[size_t(destination - 1)] = source; }

    const std::string& info(int index) const { return m_info[size_t(index - 1)]; }
    void setInfo(int index, const std::string& text) { m_info[size_t(index - 1)] = text; }

    bool gpi(int index) const { return m_gpi[size_t(index - 1)]; }
    void setGpi(int index, bool state) { m_gpi[size_t(index - 1)] = state; }

    const std::string& name(int database, int index) const { return m_names[database][size_t(index - 1)]; }
    void setName(int database, int index, const std::string& name) { m_names[database][size_t(index - 1)] = name; }
    // The first index carrying exactly this (non-empty) name, or -1.
    int indexOf(int database, const std::string& name) const;

private:
    void startRoutes();

    int m_textLength = defaultTextLength;
    std::vector<std::string> m_names[2];
    std::vector<int> m_routes;
    std::vector<std::string> m_info;
    std::vector<bool> m_gpi;
};
