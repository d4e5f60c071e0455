#pragma once
// Changes handed from the comms client's thread to the control's thread, in
// arrival order, each one kept until it is taken or its device is
// unregistered.
//
// Thread contract: push() runs on the comms client's thread; everything else
// on the control's thread. One lock guards it all, so a change is either
// queued before mute() (and dropped by it) or refused after it: a change
// that was on its way while the script unregistered its device never
// reaches the script, unless the script registers the device again before
// the comms client hands that change over.

#include "CB_REVERTIVE.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>

class revertiveQueue
{
public:
    // Appends a change; false once closed or while its device is muted.
    // `wake` is set when the receiving thread has to be told to drain (the
    // first change since the last batch ended).
    bool push(CB_REVERTIVE&& change, bool* wake);
    // Takes the oldest change; false when there is none.
    bool takeFirst(CB_REVERTIVE* change);
    std::size_t size() const;
    bool isEmpty() const { return size() == 0; }
    // Ends a batch of takes. True when changes are left: the next batch is
    // due then, and no push wakes the receiver for it.
    bool endBatch();

    // The device was unregistered: its queued changes go, and none of it is
    // taken in until unmute(). Device 0 drops every queued change (the comms
    // client sends nothing more after unregistering device 0).
    void mute(int device);
    void unmute(int device);

    // Drops everything and accepts nothing any more.
    void close();
    bool isClosed() const;

private:
    mutable std::mutex m_lock;
    std::deque<CB_REVERTIVE> m_changes;
    std::set<int> m_muted;
    bool m_wakePending = false;
    bool m_closed = false;
};
