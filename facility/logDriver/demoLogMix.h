#pragma once
// What the demo facility logs: faults that come and go on its routers, tape
// machines, tally units, clocks and name displays, acknowledged or forced
// now and then, among plenty of information. Each fault keeps its own level
// and its process remembers whether it is failed, so that a failure is
// followed by its acknowledgement or its return to OK, as on a real site.
// The same seed gives the same entries.

#include "logEntry.h"

#include <QList>
#include <QMap>
#include <random>

class demoLogMix
{
public:
    explicit demoLogMix(unsigned seed);

    // The next entry, at `when` with the given milliseconds.
    logEntry next(const QDateTime& when, int msec);
    // `count` entries spread over the time up to `end`, oldest first, about
    // `span` seconds in all, in bursts and lulls as a facility's log runs.
    QList<logEntry> history(int count, const QDateTime& end, qint64 span);

private:
    std::mt19937 m_random;
    QMap<QString, int> m_processState; // the state each process was left in
};
