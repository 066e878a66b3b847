/*
 * Counts, per thread, the heap allocations and blocking-lock calls made while a
 * ScopedRealtimeCheck is alive. The constructor zeroes this thread's counters and turns counting
 * on, the destructor turns it off, and the accessors read the counters. The counting happens in
 * replacements for the C library's allocation and lock entry points, which bump a counter only
 * when the calling thread's flag is set. In sanitizer builds the replacements are compiled out, so
 * the counts stay zero and isAvailable reports false.
 */
#include "tests/support/RealtimeGuard.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define LANTERNMOTH_REALTIME_CHECK 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define LANTERNMOTH_REALTIME_CHECK 0
#endif
#endif
#ifndef LANTERNMOTH_REALTIME_CHECK
#define LANTERNMOTH_REALTIME_CHECK 1
#endif

namespace
{
// thread_local, so that another thread's allocations never reach this thread's counts.
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;
} // namespace

namespace Lanternmoth::Testing
{
ScopedRealtimeCheck::ScopedRealtimeCheck()
{
    // Zeroed before counting starts, so that the counts cover only calls made from here on, on
    // this thread.
    allocationCount = 0;
    lockCount = 0;
    counting = true;
}

ScopedRealtimeCheck::~ScopedRealtimeCheck() { counting = false; }

long ScopedRealtimeCheck::allocations() const noexcept { return allocationCount; }
long ScopedRealtimeCheck::locks() const noexcept { return lockCount; }
bool ScopedRealtimeCheck::isAvailable() noexcept { return LANTERNMOTH_REALTIME_CHECK != 0; }
} // namespace Lanternmoth::Testing

#if LANTERNMOTH_REALTIME_CHECK
// Interposed C library entry points: the executable's definitions win over
// the C library's for every caller in the process, the framework included.
extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

// Forwarded to the C library's own allocator rather than to malloc, so that the replacement never
// calls itself.
void* malloc (size_t size)
{
    if (counting)
        ++allocationCount;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (counting)
        ++allocationCount;
    return __libc_calloc (count, size);
}

void* realloc (void* ptr, size_t size)
{
    if (counting)
        ++allocationCount;
    return __libc_realloc (ptr, size);
}

// aligned_alloc and the memalign family all reach __libc_memalign, and each call counts as one
// allocation.
void* aligned_alloc (size_t alignment, size_t size)
{
    if (counting)
        ++allocationCount;
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    if (counting)
        ++allocationCount;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (counting)
        ++allocationCount;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *result = p;
    return 0;
}

// next is looked up once, on the first call, with RTLD_NEXT, which finds the definition after this
// one, so the real lock function runs. Every call counts, whether or not it would have had to
// wait.
#define LANTERNMOTH_FORWARD(ret, name, params, args)                                                                   \
    ret name params                                                                                                    \
    {                                                                                                                  \
        using Fn = ret (*) params;                                                                                     \
        static Fn next = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, #name));                                              \
        if (counting)                                                                                                  \
            ++lockCount;                                                                                               \
        return next args;                                                                                              \
    }

LANTERNMOTH_FORWARD (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
LANTERNMOTH_FORWARD (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
LANTERNMOTH_FORWARD (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
LANTERNMOTH_FORWARD (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
LANTERNMOTH_FORWARD (int, sem_wait, (sem_t * s), (s))
}
#endif
