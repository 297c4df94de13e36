#include "CountingSemaphore.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform
{
namespace
{
#if defined(_WIN32)
// libstdc++'s atomic wait and notify go through a mutex and a condition variable on Windows; the
// audio thread releases this semaphore, so wake and wait use the system's address wait directly.
void wakeOneWaiter(std::atomic<int>& value)
{
    ::WakeByAddressSingle(&value);
}

void waitWhileZero(std::atomic<int>& value)
{
    int zero = 0;
    ::WaitOnAddress(&value, &zero, sizeof zero, INFINITE);
}
#else
void wakeOneWaiter(std::atomic<int>& value)
{
    value.notify_one();
}

void waitWhileZero(std::atomic<int>& value)
{
    value.wait(0, std::memory_order_acquire);
}
#endif
} // namespace

CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : value(initialCount), maximum(maximumCount)
{
}

bool CountingSemaphore::release()
{
    int current = value.load(std::memory_order_relaxed);
    do
    {
        if (current >= maximum)
            return false;
    } while (!value.compare_exchange_weak(current, current + 1, std::memory_order_release,
                                          std::memory_order_relaxed));
    wakeOneWaiter(value);
    return true;
}

void CountingSemaphore::wait()
{
    for (;;)
    {
        int current = value.load(std::memory_order_acquire);
        while (current > 0)
        {
            if (value.compare_exchange_weak(current, current - 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
                return;
        }
        waitWhileZero(value);
    }
}

} // namespace platform
