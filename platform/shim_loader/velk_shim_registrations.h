#pragma once
// Which callbacks want which indices of which devices. Each registration
// remembers when it was made, so that a change is delivered only to those
// registered before it happened and still registered when it is delivered.
// Not locked itself: the delivery queue guards it.

#include <cstdint>
#include <vector>

class IccClientCallback;

class velk_shim_registrations
{
public:
    // A registration the callback already holds, same device and range, is kept as it was.
    void add(IccClientCallback* callback, int device, int first, int last, uint64_t sequence);
    int size() const { return int(m_entries.size()); }
    // device 0: every registration of the callback.
    void remove(IccClientCallback* callback, int device);
    void clear() { m_entries.clear(); }

    // Whether the callback has a registration covering the index made before `before`.
    bool covers(IccClientCallback* callback, int device, int index, uint64_t before) const;
    // Whether any callback is registered for the index.
    bool anyCovers(int device, int index) const;
    // Each callback covering the index before `before`, once, in the order registered.
    std::vector<IccClientCallback*> recipients(int device, int index, uint64_t before) const;
    // The same into `found`, which is emptied first (the comms thread reuses one).
    void recipients(int device, int index, uint64_t before, std::vector<IccClientCallback*>* found) const;

private:
    struct Entry
    {
        IccClientCallback* callback;
        int device;
        int first;
        int last;
        uint64_t sequence;
        bool covers(int d, int index) const { return device == d && index >= first && index <= last; }
    };
    std::vector<Entry> m_entries;
};
