#pragma once
// Changes handed from the comms client's thread to the control's thread, in
// arrival order, each one kept.

#include "CB_REVERTIVE.h"

#include <deque>
#include <mutex>

class revertiveQueue
{
public:
    // Appends a change; false once closed. `wake` is set when the receiving
    // thread has to be told to drain (the first change since the last drain).
    bool push(CB_REVERTIVE&& change, bool* wake);
    // Takes every change queued so far, oldest first; the next push wakes again.
    void takeAll(std::deque<CB_REVERTIVE>* changes);
    bool isEmpty() const;
    // Drops everything and accepts nothing any more.
    void close();
    bool isClosed() const;

private:
    mutable std::mutex m_lock;
    std::deque<CB_REVERTIVE> m_changes;
    bool m_wakePending = false;
    bool m_closed = false;
};
