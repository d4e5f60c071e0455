/*
 * Maps device, database and index to one slot of a thread-local array, which keep() overwrites and
 * find() reads only when owner, revision and the whole key match.
 */
#include "velk_shim_nameCache.h"

#include <cstddef>

namespace {
struct slot
{
    const void* owner = nullptr;
    int device = 0;
    int database = 0;
    int index = 0;
    uint64_t revision = 0;
    std::string name;
};

// Enough for the sources a burst of changes names; a name whose slot another
// one took is read under the lock again.
constexpr std::size_t slotCount = 256;

slot& slotFor(int device, int database, int index)
{
    thread_local slot slots[slotCount];
    // Device 1, database 0, index 5 give 10 + 0 + 40503 = 40513, slot 65; database 1 takes slot
    // 66, and index 133 shares slot 65, so find() compares the full key.
    const unsigned key = unsigned(index) * 2u + unsigned(database & 1) + unsigned(device) * 40503u;
    return slots[key % slotCount];
}
}

bool velk_shim_nameCache::find(const void* owner, int device, int database, int index, uint64_t revision, std::string& name)
{
    const slot& s = slotFor(device, database, index);
    if (s.owner != owner || s.revision != revision || s.device != device || s.database != database || s.index != index)
        return false;
    name = s.name;
    return true;
}

void velk_shim_nameCache::keep(const void* owner, int device, int database, int index, uint64_t revision,
                               const std::string& name)
{
    slot& s = slotFor(device, database, index);
    s.owner = owner;
    s.device = device;
    s.database = database;
    s.index = index;
    s.revision = revision;
    s.name = name;
}
