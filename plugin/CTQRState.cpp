// The processor's state chunk: saving it, receiving it from the host, and laying it over the loaded
// instrument.
#include "plugin/CTQR.h"

#include "plugin/ProcessorState.h"
#include "plugin/ProcessorStateRestore.h"

void CTQR::getStateInformation(juce::MemoryBlock& destData)
{
    if (pendingRestore.append(destData))
        return;
    if (!isLoading())
        if (const auto structure = engineStructure.holdUnlessLoadHolds(); structure.owns_lock())
        {
            processor_state::appendChunk(destData, currentInstrumentPath.get(), instrument);
            return;
        }
    // The load gives the engine the settings stored in the instrument's file: a chunk without
    // settings restores exactly that.
    processor_state::appendPath(destData, pendingInstrumentPath.get());
}

void CTQR::setStateInformation(const void* data, int sizeInBytes)
{
    const auto size = sizeInBytes > 0 ? static_cast<std::size_t>(sizeInBytes) : std::size_t{0};
    auto chunk = processor_state::readChunk(data, size);
    if (chunk.verdict == processor_state::Verdict::ignored)
        return;

    // A chunk naming no usable file ends like a failed load of the path it names: nothing is applied,
    // the instrument held stays, and the failure is shown. Without a readable path there is nothing
    // to name, and nothing happens.
    if (chunk.verdict == processor_state::Verdict::rejected)
    {
        if (chunk.path.isEmpty())
            return;
        // Here, not in the posted call: a load that ends before that call runs keeps its own result.
        lastLoadSucceeded = false;
        juce::MessageManager::callAsync(
            [token = aliveToken, path = chunk.path]
            {
                token->withOwner([&](CTQR& processor)
                                 { processor.loadFinished(path, false, notALoadRequest); });
            });
        return;
    }

    const auto ticket = pendingRestore.begin(data, size);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        requestStateRestore(ticket, chunk.path, chunk.binary);
        return;
    }
    const bool posted = juce::MessageManager::callAsync(
        [token = aliveToken, ticket, path = chunk.path, binary = std::move(chunk.binary)]
        { token->withOwner([&](CTQR& processor) { processor.requestStateRestore(ticket, path, binary); }); });
    if (!posted)
        pendingRestore.end(ticket);
}

void CTQR::requestStateRestore(std::uint64_t ticket, const juce::String& path,
                               const juce::MemoryBlock& binaryPart)
{
    if (!queueLoad(-1, path, binaryPart, true, ticket))
        pendingRestore.end(ticket);
}

void CTQR::applyRestoredState(const juce::MemoryBlock& binaryPart)
{
    processor_state::applyBinaryPart(instrument, binaryPart.getData(), binaryPart.getSize());
}
