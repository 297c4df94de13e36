#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The room into which a streaming voice's refill reads its block before handing it to the half: the
// file reader and the loop layout write the block in several passes, which the audio thread, reading
// the half during a late refill, must never see half done. One per engine, allocated with its voice
// pool, never while a refill runs: the engine's refills are served one at a time (by the streaming
// thread while it holds the engine's service lock, or by the rendering thread when they are served in
// step).
class RefillScratch
{
public:
    // Job or message thread, while the pool is built, with the engine's service lock held: room for
    // one block of `frames` two-value frames of `bytesPerValue` bytes each. None for a length below 1,
    // or when the memory cannot be had (refills then leave the halves as they are, as late ones do).
    void allocate(std::int32_t frames, std::size_t bytesPerValue);

    // Streaming thread, or the rendering thread serving refills in step: room for `values` samples,
    // or null when the block holds fewer.
    template <typename Sample> Sample* room(std::size_t values) const
    {
        return values <= bytes / sizeof(Sample) ? static_cast<Sample*>(memory.get()) : nullptr;
    }

private:
    struct FreeMemory
    {
        void operator()(void* block) const { std::free(block); }
    };
    std::unique_ptr<void, FreeMemory> memory;
    std::size_t bytes = 0;
};
