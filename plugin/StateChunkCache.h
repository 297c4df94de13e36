#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <optional>

// What the processor answers to a state request while a load or restore is under way, so that the
// answer never waits for the job: the chunk of a pending restore exactly as the host sent it, or else
// the chunk of the last state written while no load ran.
//
// Any thread but the audio thread (a short mutex guards the copies).
class StateChunkCache
{
public:
    struct PendingRestore
    {
        std::uint64_t ticket = 0;
        juce::String path;      // the instrument the restore asked for
        bool requested = false; // the load or apply request has been made on the message thread
    };

    // A restore was received: it is the answer until it ends. Replaces an earlier pending restore.
    std::uint64_t beginRestore(const void* chunk, std::size_t size, const juce::String& path,
                               const juce::MemoryBlock& binaryPart);
    // The restore's load or apply request has been made.
    void markRequested(std::uint64_t ticket);
    // The restore with this ticket is over (dropped, failed or applied). A newer one stays pending.
    void endRestore(std::uint64_t ticket);
    // A binary part was laid over the engine: ends the pending restore that carried it.
    void endRestoreApplying(const juce::MemoryBlock& binaryPart);

    std::optional<PendingRestore> pendingRestore() const;
    // Appends the pending restore's chunk and returns true, or returns false when none is pending.
    bool appendPendingRestore(juce::MemoryBlock& destination) const;

    // A chunk written while no load ran.
    void storeFinished(const juce::MemoryBlock& chunk);
    // Appends the last finished chunk (nothing when none was stored).
    void appendFinished(juce::MemoryBlock& destination) const;

private:
    void clearPendingLocked();

    mutable std::mutex mutex;
    std::optional<PendingRestore> pending;
    juce::MemoryBlock pendingChunk;
    juce::MemoryBlock pendingBinary;
    std::uint64_t nextTicket = 1;
    juce::MemoryBlock finished;
};
