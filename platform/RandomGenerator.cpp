/*
 * One shared linear congruential state advanced by compare-and-swap. Each call returns bits 16 to
 * 30 of its new state; for example, seed 1 yields 41.
 */
#include "RandomGenerator.h"

#include <atomic>

namespace platform
{
namespace
{
std::atomic<std::uint32_t> randomState{1};

constexpr std::uint32_t advance(std::uint32_t state)
{
    return state * 214013u + 2531011u;
}
} // namespace

int nextRandom()
{
    std::uint32_t current = randomState.load(std::memory_order_relaxed);
    std::uint32_t next = advance(current);
    // A failed exchange reloads `current`, so the step is redone from the winner's state and no
    // two callers share a value.
    while (!randomState.compare_exchange_weak(current, next, std::memory_order_relaxed))
        next = advance(current);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void seedRandom(std::uint32_t seed)
{
    randomState.store(seed, std::memory_order_relaxed);
}

} // namespace platform
