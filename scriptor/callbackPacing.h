#pragma once
// How often one control's callbacks may run once its script keeps running
// into its time limit, so that the rest of the panel keeps its turn.
//
// A callback that was stopped at its limit puts the control to rest for
// twice that limit: its timer ticks meanwhile are not passed to the script,
// and its device changes wait in their queue, so that a control stopped
// again and again holds the panel's thread a third of the time at most.
// Commands from the host and button presses are not held back (they are
// answered now or not at all); they count towards the suspension. After `stopsToSuspend` stops in a row, with no callback ending
// normally between them, the control is suspended until its script is
// loaded again. A callback that ends normally clears the count.
//
// The control's thread alone uses it.

#include <chrono>

class callbackPacing
{
public:
    using clock = std::chrono::steady_clock;
    static constexpr int stopsToSuspend = 3;

    // Whether a callback may run at `now`: not suspended and not resting.
    bool mayCall(clock::time_point now) const { return !m_suspended && now >= m_restUntil; }
    bool suspended() const { return m_suspended; }
    bool resting(clock::time_point now) const { return !m_suspended && now < m_restUntil; }
    // When the rest ends (in the past when there is none).
    clock::time_point restUntil() const { return m_restUntil; }

    // A callback ended normally.
    void ended() { m_stopsInARow = 0; }
    // A callback was stopped at `limitMs`. True when this stop suspends the
    // control.
    bool stopped(int limitMs, clock::time_point now);

    // A script loaded again starts afresh.
    void reset() { *this = callbackPacing(); }

private:
    int m_stopsInARow = 0;
    bool m_suspended = false;
    clock::time_point m_restUntil{};
};
