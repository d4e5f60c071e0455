#include "callbackPacing.h"

bool callbackPacing::stopped(int limitMs, clock::time_point now)
{
    if (m_suspended)
        return false;
    if (++m_stopsInARow >= stopsToSuspend) {
        m_suspended = true;
        return true;
    }
    m_restUntil = now + std::chrono::milliseconds(2LL * limitMs);
    return false;
}
