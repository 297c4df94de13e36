#include "plugin/StateChunkCache.h"

std::uint64_t StateChunkCache::beginRestore(const void* data, std::size_t size)
{
    const std::lock_guard<std::mutex> lock(mutex);
    pending.replaceAll(data, size);
    pendingTicket = nextTicket++;
    return pendingTicket;
}

void StateChunkCache::endRestore(std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (ticket == pendingTicket)
    {
        pendingTicket = 0;
        pending.reset();
    }
}

void StateChunkCache::endAllRestores()
{
    const std::lock_guard<std::mutex> lock(mutex);
    pendingTicket = 0;
    pending.reset();
}

void StateChunkCache::storeFinished(const juce::MemoryBlock& chunk)
{
    const std::lock_guard<std::mutex> lock(mutex);
    finished = chunk;
}

bool StateChunkCache::appendPendingRestore(juce::MemoryBlock& destination) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (pendingTicket == 0)
        return false;
    destination.append(pending.getData(), pending.getSize());
    return true;
}

void StateChunkCache::appendFinished(juce::MemoryBlock& destination) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    destination.append(finished.getData(), finished.getSize());
}
