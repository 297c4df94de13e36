#pragma once

#include <cstddef>

namespace sound_file
{

// Bytes of the area through which sound files read every sample size they convert: one second of
// 24-bit stereo at 44,100 Hz.
inline constexpr std::size_t conversionBufferBytes = 264600;

// Job or streaming thread, never the audio thread. The calling thread's own conversion area
// (suitably aligned for any sample type), so that readers on different threads (a loading job, the
// streaming thread, other engines) never share one. Allocated once, on the thread's first call, and
// freed when the thread ends; null when that allocation failed (a later call tries again).
void* conversionBufferForThisThread() noexcept;

} // namespace sound_file
