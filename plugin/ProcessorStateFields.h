#pragma once

#include "plugin/ProcessorState.h"

#include <array>
#include <cstddef>
#include <limits>

// Which words of the saved settings block and group records a restore takes, and the ranges of their
// floats. Offsets are counted from the start of the block or record.
namespace processor_state
{
// A restored float field: a finite value is clamped to minimum..maximum.
struct FloatRange
{
    std::size_t offset;
    float minimum;
    float maximum;
};

// The 32-bit words of the settings block that a restore copies: the user-facing settings. Never the
// stream and voice fields (0 to 28), the reverb send (76), the reserved word (88), the colour (100),
// clipping (104) or the reserved tail (192 on).
constexpr std::array<std::size_t, 36> restoredBlockWords = {
    32,  36,  40,  44,  48,  52,  56,  60,  64,  68,  72,  80,  84,  92,  96,  108, 112, 116,
    120, 124, 128, 132, 136, 140, 144, 148, 152, 156, 160, 164, 168, 172, 176, 180, 184, 188};

constexpr std::array<FloatRange, 19> restoredBlockFloats = {{
    {44, 0.0f, 1000.0f},                                       // glide time, ms
    {48, -60.0f, 6.0f},                                        // volume, dB
    {52, -1.0f, 1.0f},                                         // pan
    {68, 0.001f, 20.0f},                                       // LFO rate, Hz
    {72, 0.0f, 1.0f},                                          // LFO depth
    {96, 0.0f, 1.0f},                                          // filter cutoff
    {112, 0.0f, 1.0f},                                         // distortion drive, gain, mix
    {116, 0.0f, 1.0f},   {120, 0.0f, 1.0f}, {140, 0.0f, 8.0f}, // delay time, s
    {148, 0.0f, 1.0f},                                         // delay feedback, mix
    {152, 0.0f, 1.0f},   {160, 0.0f, 1.0f},                    // chorus frequency, mod, mix
    {164, 0.0f, 1.0f},   {168, 0.0f, 1.0f}, {176, 0.0f, 1.0f}, // reverb size, damping, width, mix
    {180, 0.0f, 1.0f},   {184, 0.0f, 1.0f}, {188, 0.0f, 1.0f},
}};

constexpr float unbounded = std::numeric_limits<float>::max();

// The float words of a group record; a restore replaces the whole record.
constexpr std::array<FloatRange, 8> groupRecordFloats = {{
    {32, 0.0f, 2.0f},            // attack scale
    {36, 0.0f, 2.0f},            // decay scale
    {40, 0.0f, 2.0f},            // sustain scale
    {44, 0.0f, 2.0f},            // release scale
    {68, -unbounded, unbounded}, // release-trigger fade time, ms: only required to be finite
    {72, -60.0f, 6.0f},          // volume, dB
    {84, -1.0f, 1.0f},           // pan
    {92, -12.0f, 12.0f},         // tune, semitones
}};

constexpr std::size_t groupActiveOffset = 88;
} // namespace processor_state
