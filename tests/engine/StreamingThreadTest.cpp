#include "engine/StreamingThread.h"
#include "engine/MDSVoice.h"
#include "engine/MInstrument.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class CountingClient : public ZRKThreadClient
{
public:
    void threadCallback() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
    }

    // Waits (with a generous safety limit, so a fault fails instead of hanging) for `count` calls.
    bool waitForCalls(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= count; });
    }

    int callCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
};
} // namespace

TEST(StreamingThread, FirstEngineStartsItLastStopsItAndANewFirstRestartsIt)
{
    ASSERT_EQ(getEngineInstanceCount(), 0);
    EXPECT_FALSE(isStreamThreadRunning());
    EXPECT_FALSE(signalStreamThread());
    const auto starts = getStreamThreadStartCount();

    auto first = std::make_unique<MInstrument>();
    EXPECT_TRUE(isStreamThreadRunning());
    EXPECT_EQ(getStreamThreadStartCount(), starts + 1);
    auto second = std::make_unique<MInstrument>();
    EXPECT_EQ(getEngineInstanceCount(), 2);
    EXPECT_EQ(getStreamThreadStartCount(), starts + 1);

    first.reset();
    EXPECT_TRUE(isStreamThreadRunning());
    EXPECT_EQ(getEngineInstanceCount(), 1);
    second.reset();
    EXPECT_FALSE(isStreamThreadRunning());
    EXPECT_EQ(getEngineInstanceCount(), 0);

    MInstrument third;
    EXPECT_TRUE(isStreamThreadRunning());
    EXPECT_EQ(getStreamThreadStartCount(), starts + 2);
}

TEST(StreamingThread, EveryWakeUpCallsEveryRegisteredClient)
{
    MInstrument engine;
    CountingClient a, b;
    registerThreadClient(&a);
    registerThreadClient(&b);
    EXPECT_TRUE(signalStreamThread());
    EXPECT_TRUE(a.waitForCalls(1));
    EXPECT_TRUE(b.waitForCalls(1));
    unregisterThreadClient(&a);
    const int callsOfA = a.callCount();
    const int callsOfB = b.callCount();
    EXPECT_TRUE(signalStreamThread());
    EXPECT_TRUE(b.waitForCalls(callsOfB + 1));
    unregisterThreadClient(&b);
    EXPECT_EQ(a.callCount(), callsOfA); // once unregistered, never called again
}

// Engines appear and disappear on several threads, each waking the streaming thread through its
// voices while it lives: the thread is started and stopped in step and every engine is served or
// skipped safely.
TEST(StreamingThread, SurvivesEnginesCreatedAndDestroyedConcurrently)
{
    auto churn = []
    {
        for (int i = 0; i < 4; ++i)
        {
            MInstrument engine;
            EXPECT_TRUE(isStreamThreadRunning());
            auto* voice = dynamic_cast<MDSVoice*>(engine.getVoice(0));
            ASSERT_NE(voice, nullptr);
            for (int request = 0; request < 50; ++request)
                voice->requestRefill(request % 2);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(3);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(churn);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(getEngineInstanceCount(), 0);
    EXPECT_FALSE(isStreamThreadRunning());
}

// The audio thread asks for refills: no allocation, and no lock on any system (the wake-up of the
// sleeping streaming thread included).
TEST(StreamingThread, RefillRequestsWakeTheThreadWithoutAllocatingOrLocking)
{
    MInstrument engine;
    auto* voice = dynamic_cast<MDSVoice*>(engine.getVoice(0));
    ASSERT_NE(voice, nullptr);
    CountingClient client;
    registerThreadClient(&client);
    {
        test_support::ScopedAllocationCounter allocations;
        test_support::ScopedLockCounter locks;
        voice->requestRefill(1);
        const long allocated = allocations.allocations();
        const long locked = locks.locks();
        EXPECT_EQ(allocated, 0);
        EXPECT_EQ(locked, 0);
    }
    EXPECT_EQ(voice->getPendingRefills(), 1);
    EXPECT_EQ(voice->getRequestedHalf(), 1);
    EXPECT_TRUE(client.waitForCalls(1));
    unregisterThreadClient(&client);
}
