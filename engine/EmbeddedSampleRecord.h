#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// An embedded sample record inside an instrument file: this 24-byte little-endian header, then
// numFrames x numChannels x sampleFormat bytes of interleaved little-endian samples.
struct EmbeddedSampleHeader
{
    std::int32_t sampleFormat; // 2: int16 samples, 4: float samples; also the bytes per sample
    std::int32_t sampleRate;   // frames per second
    std::int32_t numChannels;  // 1 or 2
    std::int32_t reserved;     // not interpreted
    std::int64_t numFrames;
};
static_assert(sizeof(EmbeddedSampleHeader) == 24);
static_assert(offsetof(EmbeddedSampleHeader, sampleFormat) == 0);
static_assert(offsetof(EmbeddedSampleHeader, sampleRate) == 4);
static_assert(offsetof(EmbeddedSampleHeader, numChannels) == 8);
static_assert(offsetof(EmbeddedSampleHeader, reserved) == 12);
static_assert(offsetof(EmbeddedSampleHeader, numFrames) == 16);

namespace embedded_sample
{
inline constexpr std::int32_t int16Format = 2;
inline constexpr std::int32_t floatFormat = 4;
inline constexpr std::int64_t headerBytes = sizeof(EmbeddedSampleHeader);

// Any thread. The byte position just past a record that starts at `recordOffset` and holds
// numChannels x numFrames samples of `bytesPerSample` bytes each, worked out with overflow checks;
// nothing when an operand is negative or the result does not fit in 64 bits.
inline std::optional<std::int64_t> recordEnd(std::int64_t recordOffset, std::int64_t numChannels,
                                             std::int64_t numFrames, std::int64_t bytesPerSample)
{
    if (recordOffset < 0 || numChannels < 0 || numFrames < 0 || bytesPerSample < 0)
        return std::nullopt;
    std::int64_t samples = 0;
    std::int64_t dataBytes = 0;
    std::int64_t end = 0;
    if (__builtin_mul_overflow(numChannels, numFrames, &samples) ||
        __builtin_mul_overflow(samples, bytesPerSample, &dataBytes) ||
        __builtin_add_overflow(recordOffset, headerBytes, &end) ||
        __builtin_add_overflow(end, dataBytes, &end))
        return std::nullopt;
    return end;
}
} // namespace embedded_sample
