#pragma once

#include "engine/MGroupParams.h"
#include "engine/MInstrumentParams.h"

#include <array>
#include <limits>

// A float field of a record and the range it is kept in.
template <typename Record> struct FloatFieldRange
{
    float Record::*field;
    float minimum;
    float maximum;
};

// The floats of the settings block that host parameters set, with the ranges those parameters give
// them. Values from instrument files and saved states are limited to these ranges as they enter:
// effect amounts beyond them make the effects' state grow without bound.
inline constexpr std::array<FloatFieldRange<MInstrumentParams>, 19> settingsFloatRanges = {{
    {&MInstrumentParams::glideTime, 0.0f, 1000.0f}, // ms
    {&MInstrumentParams::volume, -60.0f, 6.0f},     // dB
    {&MInstrumentParams::pan, -1.0f, 1.0f},
    {&MInstrumentParams::lfoRate, 0.001f, 20.0f}, // Hz
    {&MInstrumentParams::lfoDepth, 0.0f, 1.0f},
    {&MInstrumentParams::filterCutoff, 0.0f, 1.0f},
    {&MInstrumentParams::distortionDrive, 0.0f, 1.0f},
    {&MInstrumentParams::distortionGain, 0.0f, 1.0f},
    {&MInstrumentParams::distortionMix, 0.0f, 1.0f},
    {&MInstrumentParams::delayTime, 0.0f, 8.0f}, // s
    {&MInstrumentParams::delayFeedback, 0.0f, 1.0f},
    {&MInstrumentParams::delayMix, 0.0f, 1.0f},
    {&MInstrumentParams::chorusFrequency, 0.0f, 1.0f},
    {&MInstrumentParams::chorusMod, 0.0f, 1.0f},
    {&MInstrumentParams::chorusMix, 0.0f, 1.0f},
    {&MInstrumentParams::reverbSize, 0.0f, 1.0f},
    {&MInstrumentParams::reverbDamping, 0.0f, 1.0f},
    {&MInstrumentParams::reverbWidth, 0.0f, 1.0f},
    {&MInstrumentParams::reverbMix, 0.0f, 1.0f},
}};

// The floats of a group record, with the ranges saved states are held to: those host parameters set,
// with the ranges those parameters give them, and the release trigger's fade time, which need only be
// finite.
inline constexpr float unboundedFloat = std::numeric_limits<float>::max();
inline constexpr std::array<FloatFieldRange<MGroupParams>, 8> groupFloatRanges = {{
    {&MGroupParams::attackScale, 0.0f, 2.0f},
    {&MGroupParams::decayScale, 0.0f, 2.0f},
    {&MGroupParams::sustainScale, 0.0f, 2.0f},
    {&MGroupParams::releaseScale, 0.0f, 2.0f},
    {&MGroupParams::releaseTriggerFadeTime, -unboundedFloat, unboundedFloat}, // ms
    {&MGroupParams::volume, -60.0f, 6.0f},                                    // dB
    {&MGroupParams::pan, -1.0f, 1.0f},
    {&MGroupParams::tune, -12.0f, 12.0f}, // semitones
}};

// Any thread, on a block it alone writes: each field of settingsFloatRanges clamped to its range.
// Run after replaceNonFiniteFields (a value that is not a number is left as it is).
void limitToSettingsRanges(MInstrumentParams& params);
