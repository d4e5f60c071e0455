/*
 * Keeps callback registrations in one flat list, in the order they were made, and answers which of
 * them cover an index of a device. The queries scan that list, and all but one also weigh the
 * sequence stored with an entry against the caller's `before`. Removal leaves the order of the
 * remaining entries as it was, and recipients come out in that order.
 */
#include "velk_shim_registrations.h"

#include <algorithm>

// A registration made again (a log control registers on every reload) is
// already covered, from an earlier point on, by the one there: keep that one,
// so that the list does not grow with every repeat.
void velk_shim_registrations::add(IccClientCallback* callback, int device, int first, int last, uint64_t sequence)
{
    // Only an exact repeat counts as known: 1 to 10 and then 5 to 20 stay two entries, both
    // covering 7.
    const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.callback == callback && e.device == device && e.first == first && e.last == last;
    });
    if (!known)
        m_entries.push_back({callback, device, first, last, sequence});
}

void velk_shim_registrations::remove(IccClientCallback* callback, int device)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) {
                                       return e.callback == callback && (device == 0 || e.device == device);
                                   }),
                    m_entries.end());
}

bool velk_shim_registrations::covers(IccClientCallback* callback, int device, int index, uint64_t before) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        // Strictly less: an entry with sequence 5 counts for a `before` of 6, not of 5.
        return e.callback == callback && e.sequence < before && e.covers(device, index);
    });
}

bool velk_shim_registrations::anyCovers(int device, int index) const
{
    // No sequence is compared here, so even the newest registration counts.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.covers(device, index); });
}

std::vector<IccClientCallback*> velk_shim_registrations::recipients(int device, int index, uint64_t before) const
{
    std::vector<IccClientCallback*> found;
    recipients(device, index, before, &found);
    return found;
}

void velk_shim_registrations::recipients(int device, int index, uint64_t before,
                                         std::vector<IccClientCallback*>* found) const
{
    found->clear();
    for (const Entry& e : m_entries) {
        // The search of `found` keeps a callback with overlapping ranges from being listed twice.
        if (e.sequence < before && e.covers(device, index)
            && std::find(found->begin(), found->end(), e.callback) == found->end())
            found->push_back(e.callback);
    }
}
