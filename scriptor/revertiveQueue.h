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
//
// Bounded by back-pressure: while `capacity` changes wait, push() holds the
// comms thread until the control's thread has taken a quarter of them, so a
// producer faster than the script ends up waiting at the comms client, and
// no change is dropped. push() does not wait once the queue is closed or its
// device muted (it refuses the change), nor while another thread waits for
// the comms thread (velk_shim_loader::commsAwaited(): that thread may be the
// control's own, in flush, reset or unreg of device 0); it goes over the
// bound then, by at most what the comms client still holds.

#include "CB_REVERTIVE.h"
#include "velk_ringQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

class revertiveQueue
{
public:
    static constexpr std::size_t defaultCapacity = 1024;

    explicit revertiveQueue(std::size_t capacity = defaultCapacity);
    ~revertiveQueue();
    revertiveQueue(const revertiveQueue&) = delete;
    revertiveQueue& operator=(const revertiveQueue&) = delete;

    // Appends a change, waiting for room while the queue is full if `mayWait`
    // (never on the receiving thread itself); false once closed or while its
    // device is muted. `wake` is set when the receiving thread has to be told
    // to drain (the first change since the last batch ended).
    bool push(CB_REVERTIVE&& change, bool* wake, bool mayWait = true);
    // Takes up to `most` of the oldest changes, in order, into `taken` (emptied
    // first), under one lock; returns how many.
    std::size_t takeSome(std::vector<CB_REVERTIVE>* taken, std::size_t most);
    // Whether mute() or close() since the last takeSome() dropped what that
    // took of the device: the receiving thread asks before each one it hands on.
    bool droppedSinceTaken(int device) const
    {
        return m_droppedAll || (!m_dropped.empty() && std::find(m_dropped.begin(), m_dropped.end(), device) != m_dropped.end());
    }
    std::size_t size() const;
    bool isEmpty() const { return size() == 0; }
    std::size_t capacity() const { return m_capacity; }
    // Ends a batch of takes. True when changes are left: the next batch is
    // due then, and no push wakes the receiver for it.
    bool endBatch();

    // The device was unregistered: its queued changes go, and none of it is
    // taken in until unmute(). Device 0 drops every queued change (the comms
    // client sends nothing more after unregistering device 0).
    void mute(int device);
    void unmute(int device);

    // Drops everything and accepts nothing any more; a waiting push gives up.
    void close();
    // Without the lock: a quick look before the comms thread builds a change
    // that push() would refuse anyway.
    bool isClosed() const { return m_closed.load(std::memory_order_relaxed); }

private:
    bool refuses(int device) const { return m_closed || (!m_muted.empty() && m_muted.count(device)); }
    void madeRoom();

    const std::size_t m_capacity;
    const std::size_t m_resume;  // a waiting push goes on at this size
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    velk_ringQueue<CB_REVERTIVE> m_changes;
    std::set<int> m_muted;
    int m_waiting = 0;  // pushes waiting for room
    bool m_wakePending = false;
    std::atomic<bool> m_closed{false};
    int m_listener = 0;
    // Since the last takeSome(); written and read on the receiving thread only.
    std::vector<int> m_dropped;
    bool m_droppedAll = false;
};
