#pragma once
// The database names a thread looked up last, each kept with the revision of
// the facility's names it was read at: while that revision stands, the name
// is still the device's and a lookup needs no lock. The comms thread's
// callbacks look up a source name for nearly every change, while a producer
// holds the facility lock for every change it makes; with the lock for each
// lookup the two would wait for each other at every change.
// Every thread has slots of its own, so the cache needs no lock either.

#include <cstdint>
#include <string>

namespace velk_shim_nameCache {
// Sets `name` to the name this thread read of `owner` at `revision`; false
// when it holds none.
bool find(const void* owner, int device, int database, int index, uint64_t revision, std::string& name);
// Keeps `name` as read of `owner` at `revision`, in place of what the slot held.
void keep(const void* owner, int device, int database, int index, uint64_t revision, const std::string& name);
}
