#pragma once
// Waits on a condition with a deadline instead of sleeping for a fixed time.

#include <QElapsedTimer>
#include <QTest>

// Runs the event loop until `done()` holds or a generous time has passed;
// returns `done()`.
template <class Done>
bool velk_waitFor(Done done, int deadlineMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < deadlineMs)
        QTest::qWait(5);
    return done();
}
