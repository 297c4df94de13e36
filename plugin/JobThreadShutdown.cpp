#include "plugin/JobThreadShutdown.h"

#include "platform/ThreadExit.h"

#include <memory>
#include <vector>

namespace
{
// The last job of a worker: marks the worker's own thread to leave the pool's loop as soon as this
// job has returned, so that no later job can start on it, and watches the thread's exit.
class LeaveLoopJob : public juce::ThreadPoolJob
{
public:
    LeaveLoopJob() : juce::ThreadPoolJob("LeaveLoopJob") {}

    JobStatus runJob() override
    {
        worker = juce::Thread::getCurrentThread();
        exit.watchCallingThread();
        worker->signalThreadShouldExit();
        taken.signal();
        return jobHasFinished;
    }

    // After `taken`: the worker that ran this job, and its thread's exit.
    juce::Thread* worker = nullptr;
    platform::ThreadExitWatch exit;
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
    // JUCE counts a worker finished once its code has returned, before the thread's exit work; a
    // module's threads ending together in that work can deadlock on Windows (the loader lock against
    // the thread library's), so each worker is then waited for until it has left the system.
    for (const auto& job : leaving)
    {
        job->taken.wait(-1);
        job->worker->waitForThreadToExit(-1);
        job->exit.waitForExit();
    }
}
