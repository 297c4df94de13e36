// Stopping the processor's job pool: bounded by the end of the jobs and of the workers, never by time.
#include "plugin/JobThreadShutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
} // namespace
