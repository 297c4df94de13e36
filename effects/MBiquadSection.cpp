/*
 * Fills an MBiquadSection with normalised coefficients for nine filter kinds. The six raw
 * coefficients are built in double precision from w0, its sine and cosine, and alpha. The
 * gain-based kinds round them to float first. Every handled kind is divided by a0 into the
 * section's five floats.
 */
#include "MBiquadSection.h"

#include <algorithm>
#include <cmath>

namespace
{
struct RawCoefficients
{
    double b0, b1, b2, a0, a1, a2;
};

// Each coefficient passes through float and back, so the division by a0 works on values that are
// exact in float.
RawCoefficients roundedToFloat(RawCoefficients raw)
{
    auto toFloat = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    return {toFloat(raw.b0), toFloat(raw.b1), toFloat(raw.b2), toFloat(raw.a0), toFloat(raw.a1), toFloat(raw.a2)};
}
} // namespace

void designBiquad(MBiquadSection& section, MBiquadType type, double frequency, double sampleRate, double q,
                  double gainDb)
{
    if (!(sampleRate > 0.0))
    {
        // No design at such a rate: the section passes its input through.
        section.b0 = 1.0f;
        section.b1 = section.b2 = section.a1 = section.a2 = 0.0f;
        return;
    }
    frequency = std::min(frequency, sampleRate * maxBiquadFrequencyRatio);
    const double w0 = frequency * 6.283185307179586 / sampleRate;
    const double sinW0 = std::sin(w0);
    const double c = std::cos(w0);
    const double alpha = sinW0 / (2.0 * q);

    RawCoefficients raw {};
    switch (type)
    {
    case lowPass:
        raw = {(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case highPass:
        raw = {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case bandPassSkirt:
        // At the centre frequency the skirt variant's gain equals q, because sinW0 / 2 = q ·
        // alpha. The peak variant has 0 dB at the centre.
        raw = {sinW0 / 2.0, 0.0, -sinW0 / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case bandPassPeak:
        raw = {alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case notch:
        raw = {1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case allPass:
        raw = {1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
        break;
    case peaking:
    case lowShelf:
    case highShelf:
    {
        // a is the square root of the linear gain, so 6 dB gives about 1.41. At 0 dB a = 1, the
        // peaking numerator equals the denominator, and the section passes its input unchanged.
        const double a = std::pow(10.0, gainDb / 40.0);
        // This equals 2 · sqrt(a) · alpha, because alpha = sinW0 / (2q).
        const double shelf = std::sqrt(a) / q * sinW0;
        if (type == peaking)
            raw = {1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a};
        else if (type == lowShelf)
            raw = {a * ((a + 1.0) - (a - 1.0) * c + shelf), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                   a * ((a + 1.0) - (a - 1.0) * c - shelf), (a + 1.0) + (a - 1.0) * c + shelf,
                   -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - shelf};
        else
            raw = {a * ((a + 1.0) + (a - 1.0) * c + shelf), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                   a * ((a + 1.0) + (a - 1.0) * c - shelf), (a + 1.0) - (a - 1.0) * c + shelf,
                   2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - shelf};
        raw = roundedToFloat(raw);
        break;
    }
    // An unknown kind returns before any coefficient is written, leaving the section as it was.
    default:
        return;
    }

    section.b0 = static_cast<float>(raw.b0 / raw.a0);
    section.b1 = static_cast<float>(raw.b1 / raw.a0);
    section.b2 = static_cast<float>(raw.b2 / raw.a0);
    section.a1 = static_cast<float>(raw.a1 / raw.a0);
    section.a2 = static_cast<float>(raw.a2 / raw.a0);
}
