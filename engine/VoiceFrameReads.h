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
    // The length of the loop from frame 0 that the reading voice has wrapped into, whose last frame,
    // where the wrap came from, is then the frame before frame 0; 0 before such a wrap, when the frame
    // before frame 0 is silence.
    std::uint64_t loopFromFirstFrame = 0;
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

// The frame before frame 0: the last frame of the loop from frame 0 the voice has wrapped into, else
// silence.
template <typename Sample>
[[gnu::always_inline]] inline FrameLanes frameBeforeFirst(const FrameMemory<Sample>& memory)
{
    return memory.loopFromFirstFrame != 0 ? frameAt(memory, memory.loopFromFirstFrame - 1) : FrameLanes{};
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

// The window of a stereo sample around frame `whole` (frames whole - 1 to whole + 2, left and right
// side by side): the first two frames in `low`, the last two in `high`.
template <typename Sample>
[[gnu::always_inline]] inline void stereoWindow(const Sample* values, std::int64_t whole, __m128& low,
                                                __m128& high)
{
    low = fourValuesAt(values + (whole - 1) * 2);
    high = fourValuesAt(values + (whole + 1) * 2);
}
#endif

// True when the four frames around the position lie inside the memory and between two frames: the
// case the vector paths below take.
inline bool windowInside(std::int64_t i, float f, std::uint64_t lastFrame)
{
    return f != 0.0f && i >= 1 && static_cast<std::uint64_t>(i) + 2 <= lastFrame;
}

// The frame at a finite position >= 0 by interpolation mode `Mode`, as MVoice::getInterpolatedFrame
// gives it from in-memory frames.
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
    else if (memory.stride == 2 && windowInside(i, f, memory.lastFrame))
    {
        // The four stereo frames lie side by side in memory: two loads instead of eight.
        __m128 low;
        __m128 high;
        stereoWindow(memory.values, i, low, high);
        value = interpolateValuesIn<Mode>(f, FrameLanes(low), FrameLanes(_mm_movehl_ps(low, low)),
                                          FrameLanes(high), FrameLanes(_mm_movehl_ps(high, high)));
    }
#endif
    else
    {
        const FrameLanes before = i >= 1 ? frameAt(memory, index - 1) : frameBeforeFirst(memory);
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

// The whole and fractional parts of `count` positions, as interpolatedFrameAt takes them, and whether
// every window of four frames lies inside the memory.
template <int count>
[[gnu::always_inline]] inline bool windowsInside(const double* framePosition, std::uint64_t lastFrame,
                                                 std::int64_t* whole, float* fraction)
{
    bool inside = true;
    for (int j = 0; j < count; ++j)
    {
        whole[j] = static_cast<std::int64_t>(framePosition[j]);
        fraction[j] = static_cast<float>(framePosition[j] - static_cast<double>(whole[j]));
        inside = inside && windowInside(whole[j], fraction[j], lastFrame);
    }
    return inside;
}

#if defined(__SSE2__)
// The windows of four frames of one channel (the values at whole - 1 to whole + 2 of each), turned so
// that each vector holds one place of the window for the four frames.
template <typename Sample>
[[gnu::always_inline]] inline void turnedWindows(const Sample* values, const std::int64_t* whole,
                                                 __m128 (&window)[4])
{
    for (int j = 0; j < 4; ++j)
        window[j] = fourValuesAt(values + (whole[j] - 1));
    _MM_TRANSPOSE4_PS(window[0], window[1], window[2], window[3]);
}
#endif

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
        std::int64_t i[2];
        float f[2];
        for (; k + 1 < count; k += 2)
        {
            if (!windowsInside<2>(framePosition + k, memory.lastFrame, i, f))
            {
                interpolatedFrameAt<Mode>(memory, framePosition[k], left[k], right[k]);
                interpolatedFrameAt<Mode>(memory, framePosition[k + 1], left[k + 1], right[k + 1]);
                continue;
            }
            __m128 low0;
            __m128 high0;
            __m128 low1;
            __m128 high1;
            stereoWindow(memory.values, i[0], low0, high0);
            stereoWindow(memory.values, i[1], low1, high1);
            constexpr int upperPairs = _MM_SHUFFLE(3, 2, 3, 2);
            const FrameLanes value = interpolateValuesIn<Mode>(
                FrameLanes{f[0], f[0], f[1], f[1]}, FrameLanes(_mm_movelh_ps(low0, low1)),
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
        std::int64_t i[4];
        float f[4];
        for (; k + 3 < count; k += 4)
        {
            if (!windowsInside<4>(framePosition + k, memory.lastFrame, i, f))
            {
                for (int j = 0; j < 4; ++j)
                    interpolatedFrameAt<Mode>(memory, framePosition[k + j], left[k + j], right[k + j]);
                continue;
            }
            __m128 window[4];
            turnedWindows(memory.values, i, window);
            const FrameLanes value = interpolateValuesIn<Mode>(FrameLanes{f[0], f[1], f[2], f[3]},
                                                               FrameLanes(window[0]), FrameLanes(window[1]),
                                                               FrameLanes(window[2]), FrameLanes(window[3]));
            for (int j = 0; j < 4; ++j)
                left[k + j] = right[k + j] = value[j];
        }
    }
#endif
    for (; k < count; ++k)
        interpolatedFrameAt<Mode>(memory, framePosition[k], left[k], right[k]);
}
} // namespace voice_steps
