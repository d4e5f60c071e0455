/*
 * Passes one token around with two flags under a mutex; the mutex is held only while the flags are
 * read or changed, not for as long as the token is held.
 */
#include "dbAccessLock.h"

void dbAccessLock::acquire()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return !m_taken; });
    m_taken = true;
}

bool dbAccessLock::acquireUnlessGivenUp()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return !m_taken || m_givenUp; });
    // Giving up wins even if the token is free by now, so this method takes nothing after
    // giveUpWaiting().
    if (m_givenUp)
        return false;
    m_taken = true;
    return true;
}

bool dbAccessLock::tryAcquire()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_taken)
        return false;
    m_taken = true;
    return true;
}

void dbAccessLock::release()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_taken = false;
    }
    m_changed.notify_all();
}

void dbAccessLock::giveUpWaiting()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_givenUp = true;
    }
    m_changed.notify_all();
}
