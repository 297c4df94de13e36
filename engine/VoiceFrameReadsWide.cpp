/*
 * Tests AVX2 once, during static initialisation. A relaxed flag starts from that result;
 * useWideFrameReads can switch it off, and can switch it back on only where AVX2 was found.
 */
#include "engine/VoiceFrameReadsWide.h"

#include <atomic>

namespace voice_steps
{
namespace
{
bool processorHasAvx2()
{
#if SAMPLER_WIDE_FRAME_READS
    // Also before any other static constructor has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

const bool wideReadsAvailable = processorHasAvx2();
std::atomic<bool> wideReadsInUse{wideReadsAvailable};
} // namespace

bool wideFrameReads()
{
    return wideReadsInUse.load(std::memory_order_relaxed);
}

bool useWideFrameReads(bool wide)
{
    wideReadsInUse.store(wide && wideReadsAvailable, std::memory_order_relaxed);
    return wideFrameReads();
}
} // namespace voice_steps
