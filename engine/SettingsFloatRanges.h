#pragma once

#include "engine/MInstrumentParams.h"

#include <array>
#include <cstddef>

// A float field of a record, by its byte offset, and the range it is kept in.
struct FloatFieldRange
{
    std::size_t offset;
    float minimum;
    float maximum;
};

// The floats of the settings block that host parameters set, with the ranges those parameters give
// them. Values from instrument files and saved states are limited to these ranges as they enter:
// effect amounts beyond them make the effects' state grow without bound.
inline constexpr std::array<FloatFieldRange, 19> settingsFloatRanges = {{
    {offsetof(MInstrumentParams, glideTime), 0.0f, 1000.0f}, // ms
    {offsetof(MInstrumentParams, volume), -60.0f, 6.0f},     // dB
    {offsetof(MInstrumentParams, pan), -1.0f, 1.0f},
    {offsetof(MInstrumentParams, lfoRate), 0.001f, 20.0f}, // Hz
    {offsetof(MInstrumentParams, lfoDepth), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, filterCutoff), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, distortionDrive), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, distortionGain), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, distortionMix), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, delayTime), 0.0f, 8.0f}, // s
    {offsetof(MInstrumentParams, delayFeedback), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, delayMix), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, chorusFrequency), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, chorusMod), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, chorusMix), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, reverbSize), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, reverbDamping), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, reverbWidth), 0.0f, 1.0f},
    {offsetof(MInstrumentParams, reverbMix), 0.0f, 1.0f},
}};

// Any thread, on a block it alone writes: each field of settingsFloatRanges clamped to its range.
// Run after replaceNonFiniteFields (a value that is not a number is left as it is).
void limitToSettingsRanges(MInstrumentParams& params);
