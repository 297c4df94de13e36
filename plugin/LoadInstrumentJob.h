#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class CTQR;

// Reads one instrument file into the processor's engine on the processor's job thread, then lays a
// saved state over it (when one came with the request) and has the message thread finish the load.
// A load that a newer request supersedes stops early and ends without a result (see CTQR::runLoadJob).
// While queued or running it counts as an outstanding load of the processor (CTQR::isLoading); a job
// dropped from the queue before it ran stops counting when it is deleted. A job that carries a host's
// state restore ends that restore when it is deleted, whether it ran or was dropped.
class LoadInstrumentJob : public juce::ThreadPoolJob
{
public:
    // Message thread (CTQR::loadInstrument). Counts one outstanding load.
    // `requestNumber` numbers the load requests in the order made (see CTQR::isRunningLoadSuperseded).
    LoadInstrumentJob(CTQR& owner, const juce::String& path, int index, const juce::MemoryBlock& state,
                      std::uint64_t restoreTicket, std::uint64_t requestNumber);
    // Job or message thread. Stops counting if the job never reached the end of its engine work.
    ~LoadInstrumentJob() override;

    // Job thread.
    JobStatus runJob() override;

    const juce::String& getPath() const { return path; }
    int getIndex() const { return index; }
    const juce::MemoryBlock& getState() const { return state; }
    std::uint64_t getRequestNumber() const { return requestNumber; }

    // Job thread: the engine work is over; the job stops counting as an outstanding load.
    void endEngineWork();

private:
    CTQR& processor;
    const juce::String path;
    const int index;
    const juce::MemoryBlock state;
    const std::uint64_t restoreTicket;
    const std::uint64_t requestNumber;
    bool counting = true;
};

// Lays a saved state over the instrument the engine already holds, on the processor's job thread,
// without suspending processing. Ends the host's restore that it carries when it is deleted.
class ApplyStateJob : public juce::ThreadPoolJob
{
public:
    // Message thread.
    ApplyStateJob(CTQR& owner, const juce::MemoryBlock& state, std::uint64_t restoreTicket);
    // Job or message thread.
    ~ApplyStateJob() override;

    // Job thread.
    JobStatus runJob() override;

private:
    CTQR& processor;
    const juce::MemoryBlock state;
    const std::uint64_t restoreTicket;
};
