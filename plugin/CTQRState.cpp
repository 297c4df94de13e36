// The processor's state chunk: saving it, receiving it from the host, and laying it over the loaded
// instrument.
#include "plugin/CTQR.h"

#include "plugin/ProcessorState.h"
#include "plugin/ProcessorStateRestore.h"

void CTQR::getStateInformation(juce::MemoryBlock& destData)
{
    if (restoreIsPending() && stateCache.appendPendingRestore(destData))
        return;

    // A load holds the engine structure while it replaces groups, and counts as loading until its
    // path and state are in place: answer from the last finished state instead of waiting.
    const auto structure = tryHoldEngineStructure();
    if (!structure.owns_lock() || isLoading())
    {
        stateCache.appendFinished(destData);
        return;
    }
    juce::MemoryBlock chunk;
    processor_state::appendChunk(chunk, currentInstrumentPath.get(), instrument);
    stateCache.storeFinished(chunk);
    destData.append(chunk.getData(), chunk.getSize());
}

void CTQR::setStateInformation(const void* data, int sizeInBytes)
{
    const auto size = sizeInBytes > 0 ? static_cast<std::size_t>(sizeInBytes) : std::size_t{0};
    auto chunk = processor_state::readChunk(data, size);
    if (chunk.verdict == processor_state::Verdict::ignored)
        return;

    // A malformed chunk, or one naming no usable file, ends like a failed load of the path it names:
    // nothing is applied, the instrument held stays, and the failure is shown. Without a readable
    // path there is nothing to name, and nothing happens.
    if (chunk.verdict == processor_state::Verdict::rejected)
    {
        if (chunk.path.isNotEmpty())
            juce::MessageManager::callAsync(
                [token = aliveToken, path = chunk.path]
                { token->withOwner([&](CTQR& processor) { processor.loadFinished(path, false); }); });
        return;
    }

    const auto ticket = stateCache.beginRestore(data, size, chunk.path, chunk.binary);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        requestStateRestore(ticket, chunk.path, chunk.binary);
        return;
    }
    juce::MessageManager::callAsync(
        [token = aliveToken, ticket, path = chunk.path, binary = std::move(chunk.binary)]
        { token->withOwner([&](CTQR& processor) { processor.requestStateRestore(ticket, path, binary); }); });
}

void CTQR::requestStateRestore(std::uint64_t ticket, const juce::String& path,
                               const juce::MemoryBlock& binaryPart)
{
    loadInstrument(-1, path, binaryPart, true);
    stateCache.markRequested(ticket);
}

// A restore stays the answer from its arrival until its binary part has been applied, or until it can
// no longer be: a newer request replaced its instrument, or its load failed.
bool CTQR::restoreIsPending()
{
    const auto pending = stateCache.pendingRestore();
    if (!pending.has_value())
        return false;
    if (!pending->requested || isLoading())
        return true;
    if (pendingInstrumentPath.get() == pending->path && lastLoadSucceeded.load())
        return true; // its state-only job is queued or running
    stateCache.endRestore(pending->ticket);
    return false;
}

void CTQR::applyRestoredState(const juce::MemoryBlock& binaryPart)
{
    processor_state::applyBinaryPart(instrument, binaryPart.getData(), binaryPart.getSize());
    stateCache.endRestoreApplying(binaryPart);
    captureFinishedState();
}

void CTQR::captureFinishedState()
{
    juce::MemoryBlock chunk;
    processor_state::appendChunk(chunk, currentInstrumentPath.get(), instrument);
    stateCache.storeFinished(chunk);
}
