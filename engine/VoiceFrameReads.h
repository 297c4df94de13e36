#pragma once

// Frames of sample memory read at fractional positions: one frame, or the frames of a run of
// positions, four lanes of a vector at a time (SSE2), each lane through exactly the operations of the
// single frame, so that every way of reading gives the same values to the bit.

#include "engine/EngineMaths.h"

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice_steps
{
// Frames of sample memory: interleaved values, `stride` (1 or 2) per frame, frames 0..lastFrame.
template <typename Sample> struct FrameMemory
{
    const Sample* values;
    std::uint64_t stride;
    std::uint64_t lastFrame;
};

// The left and right values of one frame side by side (the other lanes unused), so that both channels
// go through the interpolation in one vector operation per step; or one value of four frames.
using FrameLanes = float __attribute__((vector_size(16)));

// One frame, read as MZone::getFrame reads it: an index past the last frame reads the last.
template <typename Sample>
[[gnu::always_inline]] inline FrameLanes frameAt(const FrameMemory<Sample>& memory, std::uint64_t index)
{
    if (index > memory.lastFrame)
        index = memory.lastFrame;
    const std::uint64_t first = index * memory.stride;
    const std::uint64_t second = first + memory.stride - 1; // the same value for one channel
    if constexpr (std::is_same_v<Sample, std::int16_t>)
        return FrameLanes{static_cast<float>(memory.values[first]), static_cast<float>(memory.values[second]),
                          0.0f, 0.0f} *
               (1.0f / 32768.0f);
    else
        return FrameLanes{memory.values[first], memory.values[second], 0.0f, 0.0f};
}

#if defined(__SSE2__)
// Four consecutive values: two stereo frames, or four frames of one channel.
inline FrameLanes fourValuesAt(const std::int16_t* values)
{
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values));
    const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    return FrameLanes(_mm_cvtepi32_ps(widened)) * (1.0f / 32768.0f);
}

inline FrameLanes fourValuesAt(const float* values)
{
    return FrameLanes(_mm_loadu_ps(values));
}
#endif

// The frame at a finite position >= 0 by interpolation mode `Mode`, as MVoice::getInterpolatedFrame
// gives it from in-memory frames (the frame before frame 0 is silence).
template <std::int32_t Mode, typename Sample>
[[gnu::always_inline]] inline void interpolatedFrameAt(const FrameMemory<Sample>& memory,
                                                       double framePosition, float& left, float& right)
{
    const auto i = static_cast<std::int64_t>(framePosition);
    const auto f = static_cast<float>(framePosition - static_cast<double>(i));
    const auto index = static_cast<std::uint64_t>(i);
    FrameLanes value;
    if (f == 0.0f)
    {
        value = frameAt(memory, index);
    }
#if defined(__SSE2__)
    else if (memory.stride == 2 && i >= 1 && index + 2 <= memory.lastFrame)
    {
        // The four stereo frames lie side by side in memory: two loads instead of eight.
        const FrameLanes low = fourValuesAt(memory.values + (index - 1) * 2);
        const FrameLanes high = fourValuesAt(memory.values + (index + 1) * 2);
        value = interpolateValuesIn<Mode>(f, low, FrameLanes(_mm_movehl_ps(low, low)), high,
                                          FrameLanes(_mm_movehl_ps(high, high)));
    }
#endif
    else
    {
        const FrameLanes before = i >= 1 ? frameAt(memory, index - 1) : FrameLanes{};
        value = interpolateValuesIn<Mode>(f, before, frameAt(memory, index), frameAt(memory, index + 1),
                                          frameAt(memory, index + 2));
    }
    // A one-channel sample has the same frames on both sides, hence the same value.
    left = value[0];
    right = value[1];
}

template <typename Sample>
inline void interpolatedFrameAt(const FrameMemory<Sample>& memory, double framePosition, std::int32_t mode,
                                float& left, float& right)
{
    withInterpolationMode(mode, [&](auto constantMode)
                          { interpolatedFrameAt<constantMode()>(memory, framePosition, left, right); });
}

// True when the four frames around the position lie inside the memory and between two frames: the
// case the vector paths below take.
inline bool windowInside(std::int64_t i, float f, std::uint64_t lastFrame)
{
    return f != 0.0f && i >= 1 && static_cast<std::uint64_t>(i) + 2 <= lastFrame;
}

// The frames of a run of positions (finite, >= 0), each as interpolatedFrameAt gives it. Two stereo
// frames, or four frames of one channel, share the vector operations where their windows lie inside
// the memory; each lane goes through the operations of the single frame, so the values are the same.
template <std::int32_t Mode, typename Sample>
void framesOfRun(const FrameMemory<Sample>& memory, const double* framePosition, int count, float* left,
                 float* right)
{
    int k = 0;
#if defined(__SSE2__)
    if (memory.stride == 2)
    {
        for (; k + 1 < count; k += 2)
        {
            const auto i0 = static_cast<std::int64_t>(framePosition[k]);
            const auto i1 = static_cast<std::int64_t>(framePosition[k + 1]);
            const auto f0 = static_cast<float>(framePosition[k] - static_cast<double>(i0));
            const auto f1 = static_cast<float>(framePosition[k + 1] - static_cast<double>(i1));
            if (!windowInside(i0, f0, memory.lastFrame) || !windowInside(i1, f1, memory.lastFrame))
            {
                interpolatedFrameAt<Mode>(memory, framePosition[k], left[k], right[k]);
                interpolatedFrameAt<Mode>(memory, framePosition[k + 1], left[k + 1], right[k + 1]);
                continue;
            }
            const __m128 low0 = fourValuesAt(memory.values + (i0 - 1) * 2);
            const __m128 high0 = fourValuesAt(memory.values + (i0 + 1) * 2);
            const __m128 low1 = fourValuesAt(memory.values + (i1 - 1) * 2);
            const __m128 high1 = fourValuesAt(memory.values + (i1 + 1) * 2);
            constexpr int upperPairs = _MM_SHUFFLE(3, 2, 3, 2);
            const FrameLanes value = interpolateValuesIn<Mode>(
                FrameLanes{f0, f0, f1, f1}, FrameLanes(_mm_movelh_ps(low0, low1)),
                FrameLanes(_mm_shuffle_ps(low0, low1, upperPairs)), FrameLanes(_mm_movelh_ps(high0, high1)),
                FrameLanes(_mm_shuffle_ps(high0, high1, upperPairs)));
            left[k] = value[0];
            right[k] = value[1];
            left[k + 1] = value[2];
            right[k + 1] = value[3];
        }
    }
    else
    {
        for (; k + 3 < count; k += 4)
        {
            std::int64_t i[4];
            float f[4];
            bool inside = true;
            for (int j = 0; j < 4; ++j)
            {
                i[j] = static_cast<std::int64_t>(framePosition[k + j]);
                f[j] = static_cast<float>(framePosition[k + j] - static_cast<double>(i[j]));
                inside = inside && windowInside(i[j], f[j], memory.lastFrame);
            }
            if (!inside)
            {
                for (int j = 0; j < 4; ++j)
                    interpolatedFrameAt<Mode>(memory, framePosition[k + j], left[k + j], right[k + j]);
                continue;
            }
            // Each frame's window of four values, turned so that each vector holds one place of the
            // window for the four frames.
            __m128 window0 = fourValuesAt(memory.values + (i[0] - 1));
            __m128 window1 = fourValuesAt(memory.values + (i[1] - 1));
            __m128 window2 = fourValuesAt(memory.values + (i[2] - 1));
            __m128 window3 = fourValuesAt(memory.values + (i[3] - 1));
            _MM_TRANSPOSE4_PS(window0, window1, window2, window3);
            const FrameLanes value =
                interpolateValuesIn<Mode>(FrameLanes{f[0], f[1], f[2], f[3]}, FrameLanes(window0),
                                          FrameLanes(window1), FrameLanes(window2), FrameLanes(window3));
            for (int j = 0; j < 4; ++j)
                left[k + j] = right[k + j] = value[j];
        }
    }
#endif
    for (; k < count; ++k)
        interpolatedFrameAt<Mode>(memory, framePosition[k], left[k], right[k]);
}
} // namespace voice_steps
