/*
 * Designs the low-pass or high-pass coefficients of MBiquad in double precision. The unnormalised
 * values and alpha stay in fields, and the coefficients divided by a0 are stored as floats for the
 * section's filtering.
 */
#include "effects/MBiquad.h"

#include <algorithm>
#include <cmath>

void MBiquad::design(MBiquadType kind, double frequencyHz, double sampleRate, double quality, double gain)
{
    frequency = static_cast<float>(frequencyHz);
    q = static_cast<float>(quality);
    gainDb = static_cast<float>(gain);
    type = kind;

    if (!(sampleRate > 0.0))
    {
        // No design at such a rate: the filter passes its input through.
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        return;
    }
    // The clamp comes before w0, so alpha and the raw fields describe the lowered frequency.
    const double limited = std::min(frequencyHz, sampleRate * maxBiquadFrequencyRatio);
    const double w0 = limited * 6.283185307179586 / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    alpha = s / (2.0 * quality);
    rawA0 = 1.0 + alpha;
    rawA1 = -2.0 * c;
    rawA2 = 1.0 - alpha;
    // Any kind other than lowPass gets the high-pass numerator.
    if (kind == lowPass)
    {
        rawB1 = 1.0 - c;
        rawB0 = rawB2 = (1.0 - c) / 2.0;
    }
    else
    {
        rawB1 = -(1.0 + c);
        rawB0 = rawB2 = (1.0 + c) / 2.0;
    }
    b0 = static_cast<float>(rawB0 / rawA0);
    b1 = static_cast<float>(rawB1 / rawA0);
    b2 = static_cast<float>(rawB2 / rawA0);
    a1 = static_cast<float>(rawA1 / rawA0);
    a2 = static_cast<float>(rawA2 / rawA0);
}
