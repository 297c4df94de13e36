/*
 * Keeps one process-wide StreamingState behind state() and runs the streaming thread's instance
 * counting, client list, wake-ups and refill counters on it. Only the count's steps from 0 to 1
 * and from 1 to 0 create or tear down the semaphore, the conversion buffer and the thread, under
 * the lifecycle lock. The audio side reaches the thread only through activeSemaphore, so
 * signalling takes no lock. The counters are atomics bumped by the count functions and read
 * together by getStreamingCounters.
 */
#include "engine/StreamingThread.h"

#include "engine/EngineMaths.h"
#include "engine/SoundFileConversionBuffer.h"
#include "platform/CountingSemaphore.h"
#include "platform/RandomGenerator.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct StreamingState
{
    // Guards clients and instanceCount; the thread holds it while it walks the clients.
    std::mutex clientListMutex;
    std::vector<ZRKThreadClient*> clients;
    int instanceCount = 0;

    // Serialises starting and stopping the thread; guards thread and semaphore ownership.
    std::mutex lifecycleMutex;
    std::thread thread;
    std::unique_ptr<platform::CountingSemaphore> semaphore;
    // The thread's conversion area for its refills, made before it starts and freed after it ended.
    std::unique_ptr<sound_file::ConversionBuffer> conversion;

    // A lock-free copy of semaphore for signalStreamThread: it is published after the semaphore is
    // made and cleared before the semaphore is freed.
    std::atomic<platform::CountingSemaphore*> activeSemaphore{nullptr};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    std::atomic<std::uint64_t> startCount{0};

    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> services{0};
    std::atomic<std::uint64_t> discarded{0};
    std::atomic<std::uint64_t> lateHalves{0};
    std::atomic<RefillObserver*> observer{nullptr};
};

StreamingState& state()
{
    // Never destroyed: engines may outlive static destruction order in a host's unload sequence.
    static auto* instance = new StreamingState;
    return *instance;
}

void streamThreadProc(platform::CountingSemaphore* semaphore, sound_file::ConversionBuffer* conversion)
{
    auto& s = state();
    // The lend lasts for the whole thread function, so every client's refill converts through this
    // buffer, and it ends before join returns and the buffer is reset.
    const sound_file::LentConversionBuffer lent(*conversion);
    // The flag is checked only between passes: after stop sets it and releases once, the thread
    // wakes, walks the clients once more, then leaves.
    while (!s.stopRequested.load(std::memory_order_acquire))
    {
        semaphore->wait();
        // Holding the list lock for the whole walk is what makes unregisterThreadClient wait until
        // the walk has ended.
        std::lock_guard<std::mutex> lock(s.clientListMutex);
        for (ZRKThreadClient* client : s.clients)
            client->threadCallback();
    }
}
} // namespace

void startStreamThread()
{
    auto& s = state();
    std::lock_guard<std::mutex> lifecycle(s.lifecycleMutex);
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(s.clientListMutex);
        // The count changes under the list lock because getEngineInstanceCount reads it there; the
        // lifecycle lock around it keeps this check and the start from interleaving with a stop.
        first = ++s.instanceCount == 1;
    }
    if (!first)
        return;

    // Cleared before the thread starts; otherwise a thread restarted after a stop would read the
    // old true and leave at once.
    s.stopRequested.store(false, std::memory_order_release);
    s.semaphore = std::make_unique<platform::CountingSemaphore>(0, 999);
    s.activeSemaphore.store(s.semaphore.get(), std::memory_order_release);
    s.conversion = std::make_unique<sound_file::ConversionBuffer>();
    // The thread receives plain pointers; both objects stay owned by the state and are freed only
    // after the join in stopStreamThread.
    s.thread = std::thread(streamThreadProc, s.semaphore.get(), s.conversion.get());
    s.running.store(true, std::memory_order_release);
    s.startCount.fetch_add(1, std::memory_order_acq_rel);
    fillPitchAndGainTables();
    platform::seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
}

void stopStreamThread()
{
    auto& s = state();
    std::lock_guard<std::mutex> lifecycle(s.lifecycleMutex);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s.clientListMutex);
        // A stop with no counted instance returns, so the count never goes below 0.
        if (s.instanceCount == 0)
            return;
        last = --s.instanceCount == 0;
    }
    if (!last)
        return;

    // The flag is stored before the wake-up so that the woken thread's acquire load sees it when
    // it next checks.
    s.stopRequested.store(true, std::memory_order_release);
    s.semaphore->release();
    // Blocks until the thread finishes its current pass over the clients.
    s.thread.join();
    s.running.store(false, std::memory_order_release);
    s.activeSemaphore.store(nullptr, std::memory_order_release);
    s.semaphore.reset();
    s.conversion.reset();
}

void registerThreadClient(ZRKThreadClient* client)
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.clientListMutex);
    s.clients.push_back(client);
}

void unregisterThreadClient(ZRKThreadClient* client)
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.clientListMutex);
    if (auto it = std::find(s.clients.begin(), s.clients.end(), client); it != s.clients.end())
        s.clients.erase(it);
}

bool signalStreamThread()
{
    auto* semaphore = state().activeSemaphore.load(std::memory_order_acquire);
    return semaphore != nullptr && semaphore->release();
}

bool isStreamThreadRunning()
{
    return state().running.load(std::memory_order_acquire);
}

int getEngineInstanceCount()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.clientListMutex);
    return s.instanceCount;
}

std::uint64_t getStreamThreadStartCount()
{
    return state().startCount.load(std::memory_order_acquire);
}

StreamingCounters getStreamingCounters()
{
    auto& s = state();
    StreamingCounters counters;
    // Services and discards first: a request is always counted before its service.
    counters.services = s.services.load(std::memory_order_acquire);
    counters.discarded = s.discarded.load(std::memory_order_acquire);
    counters.lateHalves = s.lateHalves.load(std::memory_order_relaxed);
    counters.requests = s.requests.load(std::memory_order_acquire);
    return counters;
}

void countRefillRequest()
{
    // The release ordering here pairs with the acquire loads in getStreamingCounters.
    state().requests.fetch_add(1, std::memory_order_release);
}

void countRefillService()
{
    state().services.fetch_add(1, std::memory_order_release);
}

void countDiscardedRefills(std::uint64_t count)
{
    state().discarded.fetch_add(count, std::memory_order_release);
}

void countLateHalf()
{
    state().lateHalves.fetch_add(1, std::memory_order_relaxed);
}

void setRefillObserver(RefillObserver* observer)
{
    state().observer.store(observer, std::memory_order_release);
}

RefillObserver* getRefillObserver()
{
    return state().observer.load(std::memory_order_acquire);
}
