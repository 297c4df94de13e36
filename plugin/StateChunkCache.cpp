/*
 * Keeps the newest pending restore (its ticket, path, chunk and binary part) and the last finished
 * chunk under one mutex. beginRestore replaces any pending restore. A restore ends by ticket
 * through endRestore, or by binary content through endRestoreApplying, and stale tickets change
 * nothing.
 */
#include "plugin/StateChunkCache.h"

std::uint64_t StateChunkCache::beginRestore(const void* chunk, std::size_t size, const juce::String& path,
                                            const juce::MemoryBlock& binaryPart)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Tickets start at 1 and rise by one per restore, so an older restore's ticket never matches a
    // newer pending one.
    pending = PendingRestore{nextTicket++, path, false};
    pendingChunk.replaceAll(chunk, size);
    pendingBinary = binaryPart;
    return pending->ticket;
}

void StateChunkCache::markRequested(std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (pending.has_value() && pending->ticket == ticket)
        pending->requested = true;
}

void StateChunkCache::endRestore(std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (pending.has_value() && pending->ticket == ticket)
        clearPendingLocked();
}

void StateChunkCache::endRestoreApplying(const juce::MemoryBlock& binaryPart)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Matched by content rather than ticket: the pending restore ends only when its binary part
    // equals the applied one byte for byte.
    if (pending.has_value() && pendingBinary == binaryPart)
        clearPendingLocked();
}

void StateChunkCache::clearPendingLocked()
{
    pending.reset();
    pendingChunk.reset();
    pendingBinary.reset();
}

std::optional<StateChunkCache::PendingRestore> StateChunkCache::pendingRestore() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy made under the lock, so the caller reads it without holding the mutex.
    return pending;
}

bool StateChunkCache::appendPendingRestore(juce::MemoryBlock& destination) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!pending.has_value())
        return false;
    destination.append(pendingChunk.getData(), pendingChunk.getSize());
    return true;
}

void StateChunkCache::storeFinished(const juce::MemoryBlock& chunk)
{
    const std::lock_guard<std::mutex> lock(mutex);
    finished = chunk;
}

void StateChunkCache::appendFinished(juce::MemoryBlock& destination) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Nothing stored leaves an empty block, so destination stays as it was.
    destination.append(finished.getData(), finished.getSize());
}
