#pragma once
// The connection worker's access lock: one token, held while the worker
// replaces the connection and while a borrower (the log query thread) uses
// it. Unlike a plain semaphore, the worker's own wait can be given up, so
// that a worker torn down while a borrower hangs on a stalled server does
// not wait for that borrower.
//
// Any thread may call every operation.

#include <condition_variable>
#include <mutex>

class dbAccessLock
{
public:
    // Waits for the token.
    void acquire();
    // Waits for the token unless, or until, giveUpWaiting() is called;
    // false when it gave up (it then holds nothing).
    bool acquireUnlessGivenUp();
    // Takes the token only if nobody holds it; false otherwise.
    bool tryAcquire();
    void release();
    // Ends every acquireUnlessGivenUp(), now and later; acquire() waits on.
    void giveUpWaiting();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_taken = false;
    bool m_givenUp = false;
};
