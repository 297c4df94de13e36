#pragma once

// The frames of a run read eight lanes at a time (AVX2): four stereo frames, or eight frames of one
// channel, per vector operation, where the processor has AVX2. Each lane goes through the operations
// of the four-lane reads, which give the values of the single frame, so both ways give the same values
// to the bit. Not on Windows: MinGW-w64's compiler keeps the stack aligned to 16 bytes only, and may
// spill eight-lane vectors with moves that need 32.

#include "engine/EngineMaths.h"
#include "engine/VoiceFrameReads.h"

#include <cstdint>

#if defined(__x86_64__) && !defined(_WIN32)
#define SAMPLER_WIDE_FRAME_READS 1
#include <immintrin.h>
#else
#define SAMPLER_WIDE_FRAME_READS 0
#endif

namespace voice_steps
{
// Any thread: whether the voices read their frames eight lanes at a time, as the processor allows.
bool wideFrameReads();
// Tests only, while nothing renders: false holds the voices to the four-lane reads, true lets them use
// the wide reads where the processor has AVX2. Returns whether the wide reads are now in use.
bool useWideFrameReads(bool wide);

#if SAMPLER_WIDE_FRAME_READS
using WideFrameLanes = float __attribute__((vector_size(32)));

// Eight consecutive values: the window of four frames of a stereo sample.
[[gnu::target("avx2")]] inline __m256 eightValuesAt(const std::int16_t* values)
{
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw)), _mm256_set1_ps(1.0f / 32768.0f));
}

[[gnu::target("avx2")]] inline __m256 eightValuesAt(const float* values)
{
    return _mm256_loadu_ps(values);
}

// framesOfRun<Mode> with four stereo frames, or eight frames of one channel, per vector operation.
template <std::int32_t Mode, typename Sample>
[[gnu::target("avx2")]] void wideFramesOfRun(const FrameMemory<Sample>& memory, const double* framePosition,
                                             int count, float* left, float* right)
{
    int k = 0;
    std::int64_t i[8];
    float f[8];
    if (memory.stride == 2)
    {
        for (; k + 3 < count; k += 4)
        {
            if (!windowsInside<4>(framePosition + k, memory.lastFrame, i, f))
            {
                framesOfRun<Mode>(memory, framePosition + k, 4, left + k, right + k);
                continue;
            }
            // Each frame's window (frames i-1 to i+2, left and right) turned so that each vector holds
            // one place of the window for the four frames, as left and right pairs.
            const __m256d window0 = _mm256_castps_pd(eightValuesAt(memory.values + (i[0] - 1) * 2));
            const __m256d window1 = _mm256_castps_pd(eightValuesAt(memory.values + (i[1] - 1) * 2));
            const __m256d window2 = _mm256_castps_pd(eightValuesAt(memory.values + (i[2] - 1) * 2));
            const __m256d window3 = _mm256_castps_pd(eightValuesAt(memory.values + (i[3] - 1) * 2));
            const __m256d even01 = _mm256_unpacklo_pd(window0, window1);
            const __m256d odd01 = _mm256_unpackhi_pd(window0, window1);
            const __m256d even23 = _mm256_unpacklo_pd(window2, window3);
            const __m256d odd23 = _mm256_unpackhi_pd(window2, window3);
            constexpr int lowHalves = 0x20;
            constexpr int highHalves = 0x31;
            const WideFrameLanes fraction{f[0], f[0], f[1], f[1], f[2], f[2], f[3], f[3]};
            const WideFrameLanes before(_mm256_castpd_ps(_mm256_permute2f128_pd(even01, even23, lowHalves)));
            const WideFrameLanes first(_mm256_castpd_ps(_mm256_permute2f128_pd(odd01, odd23, lowHalves)));
            const WideFrameLanes second(_mm256_castpd_ps(_mm256_permute2f128_pd(even01, even23, highHalves)));
            const WideFrameLanes after(_mm256_castpd_ps(_mm256_permute2f128_pd(odd01, odd23, highHalves)));
            WideFrameLanes value;
            interpolateValuesInto<Mode>(value, fraction, before, first, second, after);
            // Left and right values apart, in frame order.
            const __m256i frameOrder = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
            const __m256 apart = _mm256_permutevar8x32_ps(__m256(value), frameOrder);
            _mm_storeu_ps(left + k, _mm256_castps256_ps128(apart));
            _mm_storeu_ps(right + k, _mm256_extractf128_ps(apart, 1));
        }
    }
    else
    {
        for (; k + 7 < count; k += 8)
        {
            if (!windowsInside<8>(framePosition + k, memory.lastFrame, i, f))
            {
                framesOfRun<Mode>(memory, framePosition + k, 8, left + k, right + k);
                continue;
            }
            // As the four-lane reads turn four windows, twice: frames 0-3 in the low lanes, 4-7 in the
            // high ones.
            __m128 low[4];
            __m128 high[4];
            turnedWindows(memory.values, i, low);
            turnedWindows(memory.values, i + 4, high);
            const WideFrameLanes fraction{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
            const WideFrameLanes before(_mm256_set_m128(high[0], low[0]));
            const WideFrameLanes first(_mm256_set_m128(high[1], low[1]));
            const WideFrameLanes second(_mm256_set_m128(high[2], low[2]));
            const WideFrameLanes after(_mm256_set_m128(high[3], low[3]));
            WideFrameLanes value;
            interpolateValuesInto<Mode>(value, fraction, before, first, second, after);
            _mm256_storeu_ps(left + k, __m256(value));
            _mm256_storeu_ps(right + k, __m256(value));
        }
    }
    framesOfRun<Mode>(memory, framePosition + k, count - k, left + k, right + k);
}
#endif
} // namespace voice_steps
