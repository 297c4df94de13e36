/*
 * Hands out rising tickets for received restore chunks and keeps the newest chunk until end() gets
 * its ticket; append() copies it meanwhile.
 */
#include "plugin/PendingRestoreChunk.h"

std::uint64_t PendingRestoreChunk::begin(const void* data, std::size_t size)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Pre-incremented from zero, so the first ticket is 1 and noRestore is never issued.
    pendingTicket = ++lastTicket;
    chunk.replaceAll(data, size);
    return pendingTicket;
}

void PendingRestoreChunk::end(std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // A stale ticket from an older restore leaves the newer chunk pending.
    if (ticket == noRestore || ticket != pendingTicket)
        return;
    pendingTicket = noRestore;
    chunk.reset();
}

bool PendingRestoreChunk::append(juce::MemoryBlock& destination) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (pendingTicket == noRestore)
        return false;
    destination.append(chunk.getData(), chunk.getSize());
    return true;
}
