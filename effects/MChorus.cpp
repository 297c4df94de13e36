/*
 * Runs the stereo chorus one sample at a time. Each call advances both depth-scaled sine
 * modulators and turns them into fractional delays in samples. It reads both lines, then writes
 * each with its input plus feedback times the other side's wet value, and blends dry and wet
 * through the mix ramp. setSampleRate sizes the lines and retunes the modulators; the setters only
 * change values that process reads.
 */
#include "effects/MChorus.h"

#include <cmath>

MChorus::MChorus()
{
    // setSampleRate, called below, replaces these 440 Hz settings with 0.7 Hz and 0.9 Hz.
    modulatorLeft.setFrequency(440.0f);
    modulatorLeft.setSampleRate(44100.0);
    modulatorRight.setFrequency(440.0f);
    modulatorRight.setSampleRate(44100.0);
    setSampleRate(44100.0f);
    delayLeft = delayRight = 0.0f;
    depth.setCurrentAndTargetValue(0.5f);
    depth.reset(441);
    mix.setCurrentAndTargetValue(0.5f);
    mix.reset(441);
}

void MChorus::setSampleRate(float rate)
{
    // 0.1 s of samples, for example 4410 at 44100 Hz.
    const double samples = static_cast<double>(rate) * 0.1;
    // Rates below 10 Hz would give empty lines.
    const std::int32_t n = samples >= 1.0 ? static_cast<std::int32_t>(samples) : 1;
    lineLeft.resize(n);
    lineRight.resize(n);
    delayLeft = delayRight = 0.0f;
    modulatorLeft.setSampleRate(rate);
    modulatorLeft.setFrequency(0.7f);
    modulatorRight.setFrequency(0.9f);
    modulatorRight.setSampleRate(rate);
}

void MChorus::process(float& left, float& right)
{
    const float inLeft = left;
    const float inRight = right;
    const float d = depth.getNextValue();
    const float s1 = modulatorLeft.nextSample();
    const float s2 = modulatorRight.nextSample();

    // The + 1.01 keeps the sweep above 0 even when the sine reaches -1. Example: modulator 0 and
    // depth 0.5 give 1.01 x 0.5 x 100 = 50.5, so with baseDelay 0.5 the left delay is 100 + 50.5 +
    // 0.002 = 150.502 samples.
    const float sweepLeft =
        static_cast<float>((static_cast<double>(s1) + 1.01) * static_cast<double>(d) * 100.0);
    const float sweepRight =
        static_cast<float>((static_cast<double>(s2) + 1.01) * static_cast<double>(d) * 100.0);
    delayLeft = static_cast<float>(static_cast<double>(baseDelay * 200.0f + sweepLeft) + 0.002);
    delayRight = static_cast<float>(static_cast<double>(baseDelay * 220.0f + sweepRight) + 0.0015);

    // Both reads come before the writes, so the cross-feed uses the other side's wet value of this
    // same sample.
    const float wetLeft = lineLeft.readFractional(delayLeft);
    const float wetRight = lineRight.readFractional(delayRight);
    lineLeft.write(feedback * wetRight + inLeft);
    lineRight.write(feedback * wetLeft + inRight);

    const float m = mix.getNextValue();
    left = (1.0f - m) * inLeft + m * wetLeft;
    right = (1.0f - m) * inRight + m * wetRight;
}

void MChorus::releaseBuffers()
{
    lineLeft.release();
    lineRight.release();
}

void MChorus::setFrequency(float hz)
{
    if (!std::isfinite(hz))
        return;
    modulatorLeft.setFrequency(hz);
    modulatorRight.setFrequency(1.2f * hz);
}

void MChorus::setDepth(float value)
{
    if (std::isfinite(value))
        depth.setTargetValue(value);
}

void MChorus::setMix(float value)
{
    if (std::isfinite(value))
        mix.setTargetValue(value);
}
