#pragma once

#include "effects/MBiquadSection.h"

#include <cstdint>

// Second-order low-pass or high-pass filter with its own design, in direct form I. The delay's wet
// path uses four of them.
class MBiquad
{
public:
    // Any thread that changes settings (no lock against processSample). Designs a low-pass (0) or
    // high-pass (1) in double precision; the history is kept. Frequencies above
    // maxBiquadFrequencyRatio of the rate are lowered to it, so the filter stays stable.
    void design(MBiquadType kind, double frequencyHz, double sampleRate, double quality, double gain);
    // Audio thread: filters one sample.
    float processSample(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    float frequency = 0.0f;
    float q = 0.0f;
    float gainDb = 0.0f;
    std::int32_t type = highPass;
    double alpha = 0.0;
    double rawA0 = 0.0, rawA1 = 0.0, rawA2 = 0.0, rawB0 = 0.0, rawB1 = 0.0, rawB2 = 0.0;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
};
