// Stopping the processor's job pool: bounded by the end of the jobs and of the workers, never by time.
#include "plugin/JobThreadShutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Runs until it is asked to stop, like a load that gives up once the processor is going. Its
// destruction, which the pool leaves to the worker after the job counts as finished, is recorded.
class StopWhenAskedJob : public juce::ThreadPoolJob, private juce::Thread::Listener
{
public:
    explicit StopWhenAskedJob(std::atomic<int>& destroyedCount)
        : juce::ThreadPoolJob("StopWhenAskedJob"), destroyed(destroyedCount)
    {
        addListener(this);
    }

    ~StopWhenAskedJob() override
    {
        removeListener(this);
        destroyed.fetch_add(1);
    }

    JobStatus runJob() override
    {
        worker = juce::Thread::getCurrentThread();
        running.signal();
        stopAsked.wait(-1);
        return jobHasFinished;
    }

    juce::Thread* worker = nullptr;
    juce::WaitableEvent running;

private:
    void exitSignalSent() override { stopAsked.signal(); }

    std::atomic<int>& destroyed;
    juce::WaitableEvent stopAsked;
};

// Holds a thread in its exit work: once the thread's own code has returned, its thread-local
// destructors run, and the one this sets up waits until release() (or a safety limit of 30 s). Shows
// whether a wait for the thread's end returns before the thread has really left the system.
class ThreadExitHold
{
public:
    ThreadExitHold() = default;
    // The held thread's last touch is its unlock in holdExit: taking the lock orders it before the end.
    ~ThreadExitHold() { std::lock_guard<std::mutex> lock(mutex); }
    ThreadExitHold(const ThreadExitHold&) = delete;
    ThreadExitHold& operator=(const ThreadExitHold&) = delete;

    // On the thread to hold. The hold must outlive the thread.
    void holdCallingThread() { holderOfThisThread().hold = this; }

    // Waits until the held thread is in its exit work; false after 30 s.
    bool waitUntilExiting()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return exiting; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    struct Holder
    {
        ThreadExitHold* hold = nullptr;
        ~Holder()
        {
            if (hold != nullptr)
                hold->holdExit();
        }
    };

    static Holder& holderOfThisThread()
    {
        thread_local Holder holder;
        return holder;
    }

    void holdExit()
    {
        std::unique_lock<std::mutex> lock(mutex);
        exiting = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool exiting = false;
    bool released = false;
};

TEST(JobThreadShutdown, WaitsForTheRunningJobsToEndAndEveryWorkerToExit)
{
    for (const int threads : {1, 3})
    {
        juce::ThreadPool pool(threads);
        std::atomic<int> destroyed{0};
        std::vector<StopWhenAskedJob*> jobs;
        for (int i = 0; i < threads; ++i)
        {
            jobs.push_back(new StopWhenAskedJob(destroyed));
            pool.addJob(jobs.back(), true);
        }
        std::vector<juce::Thread*> workers;
        for (auto* job : jobs)
        {
            job->running.wait(-1);
            workers.push_back(job->worker);
        }
        // Queued behind busy workers: dropped without running.
        std::atomic<int> queuedRuns{0};
        pool.addJob([&queuedRuns] { queuedRuns.fetch_add(1); });

        stopPoolThreads(pool);

        EXPECT_EQ(destroyed.load(), threads) << threads;
        for (auto* worker : workers)
            EXPECT_FALSE(worker->isThreadRunning()) << threads;
        EXPECT_EQ(pool.getNumJobs(), 0) << threads;
        EXPECT_EQ(queuedRuns.load(), 0) << threads;
    }
}

// JUCE counts a worker finished as its loop returns, before the thread's exit work (thread-local
// destructors; on Windows also the modules' thread-exit calls, under the loader lock, where two of a
// module's threads ending together can deadlock): the stop waits until the thread has left the system.
TEST(JobThreadShutdown, ReturnsOnlyOnceEachWorkerHasLeftTheSystem)
{
    ThreadExitHold hold;
    juce::ThreadPool pool(1);
    juce::WaitableEvent held;
    pool.addJob(
        [&]
        {
            hold.holdCallingThread();
            held.signal();
        });
    ASSERT_TRUE(held.wait(30000));

    auto stopped = std::async(std::launch::async, [&] { stopPoolThreads(pool); });
    ASSERT_TRUE(hold.waitUntilExiting());
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    hold.release();
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}
} // namespace
