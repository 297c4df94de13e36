#include "CountingSemaphore.h"

namespace platform
{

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
    value.notify_one();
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
        value.wait(0, std::memory_order_acquire);
    }
}

} // namespace platform
