#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

// The state chunk of the restore the host asked for last, kept as received from its arrival until the
// job that carries it has ended (applied, failed or dropped for a newer request): until then it is
// the state the processor answers, so that a save never waits for the job.
//
// Any thread but the audio thread (a short mutex guards the copy).
class PendingRestoreChunk
{
public:
    // A restore was received; it replaces an earlier pending one. Returns the restore's ticket.
    std::uint64_t begin(const void* chunk, std::size_t size);
    // The restore with this ticket is over. A newer one stays pending.
    void end(std::uint64_t ticket);

    // Appends the pending restore's chunk and returns true, or returns false when none is pending.
    bool append(juce::MemoryBlock& destination) const;

    static constexpr std::uint64_t noRestore = 0;

private:
    mutable std::mutex mutex;
    std::uint64_t pendingTicket = noRestore;
    std::uint64_t lastTicket = noRestore;
    juce::MemoryBlock chunk;
};
