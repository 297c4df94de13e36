/*
 * Frees the old block, then allocates frames × 2 × bytesPerValue bytes: 1024 float frames take
 * 8192 bytes.
 */
#include "engine/RefillScratch.h"

void RefillScratch::allocate(std::int32_t frames, std::size_t bytesPerValue)
{
    memory.reset();
    bytes = 0;
    if (frames < 1)
        return;
    const std::size_t wanted = static_cast<std::size_t>(frames) * 2 * bytesPerValue;
    memory.reset(std::malloc(wanted));
    if (memory != nullptr)
        bytes = wanted;
}
