/*
 * Delays each side by its own length in samples inside a fixed-capacity array, recirculating
 * feedback times the delayed value plus the input. Only the delayed signal goes through the wet
 * filters before the ramped mix. The time setters change the lengths only; the indexes are just
 * wrapped.
 */
#include "effects/MStereoDelay.h"

#include "effects/FiniteOrZero.h"

#include <algorithm>
#include <cmath>

MStereoDelay::MStereoDelay()
{
    // Sets a 441-step ramp, so the setTargetValue(1) that follows moves the mix there over 441
    // samples.
    mix.reset(441);
    mix.setTargetValue(1.0f);
    lineLeft = std::make_unique<float[]>(lineCapacity);
    lineRight = std::make_unique<float[]>(lineCapacity);
}

void MStereoDelay::process(const float& left, const float& right)
{
    const float inLeft = left;
    const float inRight = right;
    const float delayedLeft = lineLeft[indexLeft];
    const float delayedRight = lineRight[indexRight];
    // A value that overflowed would circulate in the line for good.
    lineLeft[indexLeft] = finiteOrZero(delayedLeft * feedback + inLeft);
    ++indexLeft;
    lineRight[indexRight] = finiteOrZero(delayedRight * feedback + inRight);
    ++indexRight;

    const float m = mix.getNextValue();
    const float wetLeft = highPass[0].processSample(lowPass[0].processSample(delayedLeft));
    const float wetRight = highPass[1].processSample(lowPass[1].processSample(delayedRight));
    outLeft = (1.0f - m) * inLeft + m * wetLeft;
    outRight = (1.0f - m) * inRight + m * wetRight;

    // Testing after the increment also catches a length that shrank below the index. A length of 0
    // or 1 keeps the index at 0. Reads stay within the capacity because the index is below the
    // previous length.
    if (indexLeft >= lengthLeft)
        indexLeft = 0;
    if (indexRight >= lengthRight)
        indexRight = 0;
}

void MStereoDelay::clear()
{
    std::fill(lineLeft.get(), lineLeft.get() + lineCapacity, 0.0f);
    std::fill(lineRight.get(), lineRight.get() + lineCapacity, 0.0f);
    indexLeft = indexRight = 0;
    outLeft = outRight = 0.0f;
}

std::int32_t MStereoDelay::lengthFor(float seconds, float sampleRate)
{
    const float samples = seconds * sampleRate;
    // The negated test turns NaN, zero and negative products into 0.
    if (!(samples > 0.0f))
        return 0;
    return static_cast<std::int32_t>(std::min(samples, static_cast<float>(lineCapacity)));
}

void MStereoDelay::setLeftTime(float seconds, float sampleRate)
{
    // The negated test also rejects NaN; a negative time passes and gives a length of 0.
    if (!(seconds <= maxTimeSeconds))
        return;
    timeLeft = seconds;
    lengthLeft = lengthFor(seconds, sampleRate);
}

void MStereoDelay::setRightTime(float seconds, float sampleRate)
{
    if (!(seconds <= maxTimeSeconds))
        return;
    timeRight = seconds;
    lengthRight = lengthFor(seconds, sampleRate);
}
