#pragma once

#include "effects/MBiquadSection.h"

#include <cstdint>

// Second-order low-pass or high-pass filter with its own design, filtering as its section (direct
// form I). The delay's wet path uses four of them.
class MBiquad : public MBiquadSection
{
public:
    // Coefficients and history start at zero.
    MBiquad() : MBiquadSection{} {}

    // Any thread that changes settings (no lock against processSample). Designs a low-pass (0) or
    // high-pass (1) in double precision; the history is kept. Frequencies above
    // maxBiquadFrequencyRatio of the rate are lowered to it, so the filter stays stable; at a rate
    // that is not above 0 the filter passes its input through.
    void design(MBiquadType kind, double frequencyHz, double sampleRate, double quality, double gain);
    // Audio thread: filters one sample; a history that stops being finite is cleared.
    float processSample(float x) { return processKeepingFinite(x); }

    float frequency = 0.0f;
    float q = 0.0f;
    float gainDb = 0.0f;
    std::int32_t type = highPass;
    double alpha = 0.0;
    double rawA0 = 0.0, rawA1 = 0.0, rawA2 = 0.0, rawB0 = 0.0, rawB1 = 0.0, rawB2 = 0.0;
};
