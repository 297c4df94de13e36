#include "LockCounter.h"

#include <pthread.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdint>

namespace
{
// Each thread's state: whether it counts, and its count.
struct ThreadState
{
    bool counting = false;
    long locks = 0;
};

#if defined(_WIN32)
// thread_local variables go through the runtime's emulated storage here, which locks a mutex the
// first time a thread uses one: counting from inside that lock would recurse. Windows' own slots take
// no lock. A slot holds the count shifted left by one and the counting flag in bit 0.
DWORD stateSlot = TLS_OUT_OF_INDEXES;
const struct SlotAllocation
{
    SlotAllocation() { stateSlot = ::TlsAlloc(); }
} slotAllocation;

ThreadState loadState()
{
    if (stateSlot == TLS_OUT_OF_INDEXES)
        return {};
    const DWORD lastError = ::GetLastError();
    const auto value = reinterpret_cast<std::uintptr_t>(::TlsGetValue(stateSlot));
    ::SetLastError(lastError);
    return {(value & 1) != 0, static_cast<long>(value >> 1)};
}

void storeState(const ThreadState& state)
{
    if (stateSlot == TLS_OUT_OF_INDEXES)
        return;
    const auto value = (static_cast<std::uintptr_t>(state.locks) << 1) | (state.counting ? 1 : 0);
    ::TlsSetValue(stateSlot, reinterpret_cast<void*>(value));
}
#else
thread_local ThreadState threadState;

ThreadState loadState()
{
    return threadState;
}

void storeState(const ThreadState& state)
{
    threadState = state;
}
#endif

void count()
{
    ThreadState state = loadState();
    if (state.counting)
    {
        ++state.locks;
        storeState(state);
    }
}
} // namespace

// The linker sends every call of these functions here (--wrap), and __real_ reaches the original.
extern "C"
{
    int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
    int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
    int __real_pthread_cond_signal(pthread_cond_t* condition);
    int __real_pthread_cond_broadcast(pthread_cond_t* condition);
    int __real_pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex);
    int __real_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      const struct timespec* time);

    int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        count();
        return __real_pthread_mutex_lock(mutex);
    }
    int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        count();
        return __real_pthread_mutex_trylock(mutex);
    }
    int __wrap_pthread_cond_signal(pthread_cond_t* condition)
    {
        count();
        return __real_pthread_cond_signal(condition);
    }
    int __wrap_pthread_cond_broadcast(pthread_cond_t* condition)
    {
        count();
        return __real_pthread_cond_broadcast(condition);
    }
    int __wrap_pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        count();
        return __real_pthread_cond_wait(condition, mutex);
    }
    int __wrap_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      const struct timespec* time)
    {
        count();
        return __real_pthread_cond_timedwait(condition, mutex, time);
    }
}

namespace test_support
{

ScopedLockCounter::ScopedLockCounter() : startCount(loadState().locks), wasCounting(loadState().counting)
{
    storeState({true, startCount});
}

ScopedLockCounter::~ScopedLockCounter()
{
    storeState({wasCounting, loadState().locks});
}

long ScopedLockCounter::locks() const
{
    return loadState().locks - startCount;
}

} // namespace test_support
