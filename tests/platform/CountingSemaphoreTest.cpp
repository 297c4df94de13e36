#include "platform/CountingSemaphore.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

TEST(CountingSemaphore, ReleasesPastTheMaximumAreDroppedWithoutBlocking)
{
    platform::CountingSemaphore semaphore(0, 999);
    for (int i = 0; i < 999; ++i)
        ASSERT_TRUE(semaphore.release());
    EXPECT_FALSE(semaphore.release());
    EXPECT_FALSE(semaphore.release());
    EXPECT_EQ(semaphore.count(), 999);

    for (int i = 0; i < 999; ++i)
        semaphore.wait();
    EXPECT_EQ(semaphore.count(), 0);
    EXPECT_TRUE(semaphore.release());
}

TEST(CountingSemaphore, EveryReleaseWakesOneWaitAcrossThreads)
{
    platform::CountingSemaphore semaphore;
    std::atomic<int> taken{0};
    constexpr int perConsumer = 2000;
    std::vector<std::thread> consumers;
    for (int i = 0; i < 3; ++i)
        consumers.emplace_back(
            [&]
            {
                for (int k = 0; k < perConsumer; ++k)
                {
                    semaphore.wait();
                    taken.fetch_add(1);
                }
            });

    int released = 0;
    while (released < 3 * perConsumer)
        if (semaphore.release())
            ++released;
    for (auto& consumer : consumers)
        consumer.join();

    EXPECT_EQ(taken.load(), 3 * perConsumer);
    EXPECT_EQ(semaphore.count(), 0);
}

// The audio thread releases the semaphore while the streaming thread sleeps in wait(): the release
// must not take a lock, which the C++ library's own atomic notification does on some systems.
TEST(CountingSemaphore, ReleaseTakesNoLockWhileAThreadWaits)
{
    platform::CountingSemaphore semaphore;
    constexpr int rounds = 200;
    std::atomic<int> taken{0};
    std::thread waiter(
        [&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                semaphore.wait();
                taken.store(i + 1, std::memory_order_release);
            }
        });

    long locks = 0;
    for (int i = 0; i < rounds; ++i)
    {
        // Let the waiter go back to sleep in wait() before the next release.
        while (taken.load(std::memory_order_acquire) < i)
            std::this_thread::yield();
        for (int pause = 0; pause < 50; ++pause)
            std::this_thread::yield();

        test_support::ScopedLockCounter counter;
        semaphore.release();
        locks += counter.locks();
    }
    waiter.join();
    EXPECT_EQ(locks, 0);
}

} // namespace
