#pragma once

#include <cstdint>

namespace platform
{

// The module's pseudo-random generator: a linear congruential sequence whose outputs are 15-bit
// numbers 0..32767. One state per loaded module, shared by every engine instance; thread-safe.
constexpr int randomMaximum = 32767;

// Any thread.
int nextRandom();

// Any thread: restarts the sequence (the first engine instance seeds it from the clock; tests seed
// it with fixed values).
void seedRandom(std::uint32_t seed);

} // namespace platform
