/*
 * Ties queued jobs to the processor's bookkeeping: a load job counts as outstanding from
 * construction until its engine work ends or it is deleted, and both job kinds end their restore
 * ticket on deletion, so a job dropped from the queue cleans up just as a job that ran does.
 */
#include "plugin/LoadInstrumentJob.h"

#include "plugin/CTQR.h"

LoadInstrumentJob::LoadInstrumentJob(CTQR& owner, const juce::String& instrumentPath, int listIndex,
                                     const juce::MemoryBlock& savedState, std::uint64_t ticket,
                                     std::uint64_t number)
    : juce::ThreadPoolJob("LoadInstrumentJob"), processor(owner), path(instrumentPath), index(listIndex),
      state(savedState), restoreTicket(ticket), requestNumber(number)
{
    processor.queuedOrRunningLoads.fetch_add(1, std::memory_order_acq_rel);
}

LoadInstrumentJob::~LoadInstrumentJob()
{
    endEngineWork();
    processor.pendingRestore.end(restoreTicket);
}

void LoadInstrumentJob::endEngineWork()
{
    // `counting` makes the decrement happen once, when the job calls this and the destructor calls
    // it again.
    if (counting)
        processor.queuedOrRunningLoads.fetch_sub(1, std::memory_order_acq_rel);
    counting = false;
}

juce::ThreadPoolJob::JobStatus LoadInstrumentJob::runJob()
{
    processor.runLoadJob(*this);
    return jobHasFinished;
}

ApplyStateJob::ApplyStateJob(CTQR& owner, const juce::MemoryBlock& savedState, std::uint64_t ticket)
    : juce::ThreadPoolJob("ApplyStateJob"), processor(owner), state(savedState), restoreTicket(ticket)
{
}

ApplyStateJob::~ApplyStateJob()
{
    processor.pendingRestore.end(restoreTicket);
}

juce::ThreadPoolJob::JobStatus ApplyStateJob::runJob()
{
    processor.runApplyStateJob(state);
    return jobHasFinished;
}
