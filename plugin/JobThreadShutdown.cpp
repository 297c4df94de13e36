#include "plugin/JobThreadShutdown.h"

#include <memory>
#include <vector>

namespace
{
// The last job of a worker: marks the worker's own thread to leave the pool's loop as soon as this
// job has returned, so that no later job can start on it.
class LeaveLoopJob : public juce::ThreadPoolJob
{
public:
    LeaveLoopJob() : juce::ThreadPoolJob("LeaveLoopJob") {}

    JobStatus runJob() override
    {
        worker = juce::Thread::getCurrentThread();
        worker->signalThreadShouldExit();
        taken.signal();
        return jobHasFinished;
    }

    // After `taken`: the worker that ran this job.
    juce::Thread* worker = nullptr;
    juce::WaitableEvent taken;
};
} // namespace

void stopPoolThreads(juce::ThreadPool& pool)
{
    pool.removeAllJobs(true, -1);

    // Each worker leaves after the first of these it takes, so each takes exactly one. The pool does
    // not own them: the worker still touches its job after runJob, until the thread has exited.
    std::vector<std::unique_ptr<LeaveLoopJob>> leaving;
    for (int i = 0; i < pool.getNumThreads(); ++i)
    {
        leaving.push_back(std::make_unique<LeaveLoopJob>());
        pool.addJob(leaving.back().get(), false);
    }
    for (const auto& job : leaving)
    {
        job->taken.wait(-1);
        job->worker->waitForThreadToExit(-1);
    }
}
