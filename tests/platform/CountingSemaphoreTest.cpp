#include "platform/CountingSemaphore.h"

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
    std::atomic<int> taken {0};
    constexpr int perConsumer = 2000;
    std::vector<std::thread> consumers;
    for (int i = 0; i < 3; ++i)
        consumers.emplace_back([&] {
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

} // namespace
