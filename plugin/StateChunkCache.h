#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

// What the processor answers to a state request while a load or restore is under way, so that the
// answer never waits for the job: the chunk of a pending restore exactly as the host sent it, or else
// the chunk of the last state written while no load ran.
//
// Any thread but the audio thread (a short mutex guards the copies).
class StateChunkCache
{
public:
    // A restore was received: until endRestore with the returned ticket, it is the answer.
    std::uint64_t beginRestore(const void* data, std::size_t size);
    // The restore with this ticket was applied, dropped or failed. A newer restore stays pending.
    void endRestore(std::uint64_t ticket);
    // Drops any pending restore (a newer load request replaced it).
    void endAllRestores();

    // A chunk written while no load ran.
    void storeFinished(const juce::MemoryBlock& chunk);

    // Appends the pending restore's chunk and returns true, or returns false when none is pending.
    bool appendPendingRestore(juce::MemoryBlock& destination) const;
    // Appends the last finished chunk (nothing when none was stored).
    void appendFinished(juce::MemoryBlock& destination) const;

private:
    mutable std::mutex mutex;
    juce::MemoryBlock pending;
    std::uint64_t pendingTicket = 0;
    std::uint64_t nextTicket = 1;
    juce::MemoryBlock finished;
};
