#pragma once

#include <atomic>

namespace platform
{

// A counting semaphore with a ceiling. Releases beyond the ceiling are dropped instead of blocking
// or overflowing, so the audio thread may release it freely: a release is a compare-and-swap and a
// wake of the system's address wait (a futex on Linux, WakeByAddressSingle on Windows), never a lock.
class CountingSemaphore
{
public:
    // Any thread.
    explicit CountingSemaphore(int initialCount = 0, int maximumCount = 999);

    // Any thread, the audio thread included. Returns false when the count is already at its
    // maximum and the release is dropped.
    bool release();

    // Any thread but the audio thread: waits without time-out until the count is above zero, then
    // takes one.
    void wait();

    // Any thread: the current count, for tests.
    int count() const { return value.load(std::memory_order_acquire); }

private:
    std::atomic<int> value;
    const int maximum;
};

} // namespace platform
