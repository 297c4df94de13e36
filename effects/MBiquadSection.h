#pragma once

#include <cmath>
#include <cstdint>

// Filter kinds of the biquad designer.
enum MBiquadType : std::int32_t
{
    lowPass = 0,
    highPass = 1,
    bandPassSkirt = 2,
    bandPassPeak = 3,
    notch = 4,
    allPass = 5,
    peaking = 6,
    lowShelf = 7,
    highShelf = 8
};

// One second-order section: coefficients normalised by a0, then the direct-form-I history. Its owner
// zeroes the history; the designer writes the coefficients only.
struct MBiquadSection
{
    float b0, b1, b2, a1, a2;
    float y1, y2, x1, x2;

    // Audio thread: filters one sample in direct form I.
    float process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // Audio thread: as process, but a result or history that is not finite (non-finite input, or an
    // overflow) clears the history and gives 0, so the section plays on instead of keeping it for good.
    float processKeepingFinite(float x)
    {
        const float y = process(x);
        if (std::isfinite(y) && std::isfinite(y2))
            return y;
        x1 = x2 = y1 = y2 = 0.0f;
        return 0.0f;
    }
};
static_assert(sizeof(MBiquadSection) == 9 * sizeof(float));

// Highest design frequency as a fraction of the sample rate: at and above Nyquist the designs are
// unstable, so higher requests are lowered to this (no change at 44.1 kHz and above for 20 kHz).
constexpr double maxBiquadFrequencyRatio = 0.46;

// Any thread. Writes the five coefficients of `section` for an Audio-EQ-Cookbook design of the
// given kind; the history is not touched. Kinds outside 0..8 leave the section unchanged; at a rate
// that is not above 0 the section passes its input through.
void designBiquad(MBiquadSection& section, MBiquadType type, double frequency, double sampleRate, double q,
                  double gainDb);
