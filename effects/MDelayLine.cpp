/*
 * Keeps the chorus lines as heap arrays of length samples and reads them at fractional positions
 * behind writeIndex, wrapping the position into the line and interpolating between neighbours.
 */
#include "effects/MDelayLine.h"

#include <algorithm>
#include <cmath>

void MDelayLine::resize(std::int32_t n)
{
    // The old array is freed before the new one is made; make_unique zeroes the new samples.
    data.reset();
    length = n;
    data = std::make_unique<float[]>(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
}

void MDelayLine::clear()
{
    std::fill(data.get(), data.get() + std::max<std::int32_t>(length, 0), 0.0f);
}

void MDelayLine::release()
{
    data.reset();
    length = 0;
}

float MDelayLine::readFractional(float delay) const
{
    if (length <= 0)
        return 0.0f;
    const float span = static_cast<float>(length);
    float p = static_cast<float>(writeIndex) - delay;
    // One turn as usual; far-out positions (huge or infinite delays) take the remainder at once.
    if (p >= span)
    {
        p -= span;
        if (p >= span)
            p = std::fmod(p, span);
    }
    if (p < 0.0f)
    {
        p += span;
        if (p < 0.0f)
            p = std::fmod(p, span) + span;
    }
    if (!(p >= 0.0f)) // not a number
        p = 0.0f;

    // The outer min handles p rounding up to exactly span: i becomes length - 1 and f becomes 1,
    // which reads data[0]. Example: length 4410, writeIndex 10, delay 150.5 gives p = 4269.5, i =
    // 4269, f = 0.5.
    const std::int32_t i = std::min(static_cast<std::int32_t>(std::min(p, span)), length - 1);
    const float f = p - static_cast<float>(i);
    if (f == 0.0f || (f > -1.1920929e-7f && f < 1.1920929e-7f))
        return data[i];
    const float next = i == length - 1 ? data[0] : data[i + 1];
    return data[i] + (next - data[i]) * f;
}
