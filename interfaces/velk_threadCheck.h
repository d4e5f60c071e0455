#pragma once
// Marks for the thread checks (the ThreadSanitizer build). Qt hands posted
// events over, and lets a thread's owner see that its QThread has finished,
// through locks inside Qt, which the checker does not see because Qt is not
// built for it. Such a hand-over is marked on both sides: velk_handOver() on
// the thread that gives, just before the event is posted or the thread's run
// ends, and velk_takeOver() on the thread that takes, before it reads what
// came (the event, or what the finished thread wrote). The same token on both
// sides. In every other build both do nothing.

#if defined(__SANITIZE_THREAD__)
#define VELK_THREAD_CHECK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELK_THREAD_CHECK 1
#endif
#endif

#ifdef VELK_THREAD_CHECK
#include <sanitizer/tsan_interface.h>
inline void velk_handOver(const void* token) { __tsan_release(const_cast<void*>(token)); }
inline void velk_takeOver(const void* token) { __tsan_acquire(const_cast<void*>(token)); }
#else
inline void velk_handOver(const void*) {}
inline void velk_takeOver(const void*) {}
#endif
