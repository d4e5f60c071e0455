#pragma once
// A mutex that spins a little before it sleeps: the comms client's locks are
// held for a few hundred nanoseconds by a producer and the comms thread in
// turn, where going to sleep and being woken costs more than the wait.
// It fills a cache line of its own: a producer takes it for every change, and
// what lies beside it (the client's table of virtual functions, which every
// callback's command goes through) would travel between the threads with it.

#include <pthread.h>

class alignas(64) velk_shim_lock
{
public:
    velk_shim_lock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~velk_shim_lock() { pthread_mutex_destroy(&m_mutex); }
    velk_shim_lock(const velk_shim_lock&) = delete;
    velk_shim_lock& operator=(const velk_shim_lock&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
