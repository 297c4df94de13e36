#include "effects/MChorus.h"
#include "effects/MDelayLine.h"
#include "effects/MSineOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// A chorus whose depth and mix ramps have arrived at the given values, fed silence meanwhile.
MChorus settledChorus(float depth, float mix)
{
    MChorus chorus;
    chorus.setDepth(depth);
    chorus.setMix(mix);
    for (int i = 0; i < 441; ++i)
    {
        float l = 0, r = 0;
        chorus.process(l, r);
    }
    return chorus;
}

TEST(Chorus, DepthZeroImpulseComesOutAfterAHundredSamplesAndCrossesOver)
{
    MChorus chorus = settledChorus(0.0f, 1.0f);
    std::vector<float> left, right;
    for (int n = 0; n < 260; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        chorus.process(l, r);
        left.push_back(l);
        right.push_back(r);
    }
    EXPECT_FLOAT_EQ(chorus.delayLeft, 100.002f);
    EXPECT_FLOAT_EQ(chorus.delayRight, 110.0015f);
    // Left: 100.002 samples back, mostly the sample written 100 ago. The read position is formed in
    // float next to a write index of several hundred, so the fraction is good to a few 1e-5.
    EXPECT_NEAR(left[100], 0.998f, 5e-5);
    EXPECT_NEAR(left[101], 0.002f, 5e-5);
    EXPECT_FLOAT_EQ(left[100] + left[101], 1.0f);
    // Right: the left output fed in at 0.45, 110.0015 samples back.
    EXPECT_NEAR(right[210], 0.45f * 0.998f * 0.9985f, 5e-5);
    EXPECT_NEAR(right[211], 0.45f * (0.998f * 0.0015f + 0.002f * 0.9985f), 5e-5);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(left[n], 0.0f) << n;
    for (int n = 0; n < 210; ++n)
        ASSERT_EQ(right[n], 0.0f) << n;
}

TEST(Chorus, MixZeroPassesTheInputThrough)
{
    MChorus chorus = settledChorus(0.7f, 0.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const float t = static_cast<float>(n);
        const float inL = std::sin(0.02f * t), inR = std::cos(0.03f * t);
        float l = inL, r = inR;
        chorus.process(l, r);
        ASSERT_EQ(l, inL);
        ASSERT_EQ(r, inR);
    }
}

TEST(Chorus, SampleRateSetsLinesAndRatesAndKeepsPhasesAndIndexes)
{
    MChorus chorus;
    EXPECT_EQ(chorus.lineLeft.length, 4410);
    EXPECT_EQ(chorus.modulatorLeft.frequency, 0.7f);
    EXPECT_EQ(chorus.modulatorRight.frequency, 0.9f);
    chorus.setFrequency(2.0f);
    for (int n = 0; n < 777; ++n)
    {
        float l = 0.1f, r = 0.2f;
        chorus.process(l, r);
    }
    const float phaseLeft = chorus.modulatorLeft.phase, phaseRight = chorus.modulatorRight.phase;
    const std::int32_t index = chorus.lineLeft.writeIndex;
    EXPECT_EQ(chorus.modulatorRight.frequency, 1.2f * 2.0f);

    chorus.setSampleRate(48000.0f);
    EXPECT_EQ(chorus.lineLeft.length, 4800);
    EXPECT_EQ(chorus.lineRight.length, 4800);
    EXPECT_EQ(chorus.modulatorLeft.frequency, 0.7f);
    EXPECT_EQ(chorus.modulatorRight.frequency, 0.9f);
    EXPECT_FLOAT_EQ(chorus.modulatorLeft.increment, 6.2831855f * 0.7f / 48000.0f);
    EXPECT_EQ(chorus.modulatorLeft.phase, phaseLeft);
    EXPECT_EQ(chorus.modulatorRight.phase, phaseRight);
    EXPECT_EQ(chorus.lineLeft.writeIndex, index);
    EXPECT_EQ(chorus.lineLeft.data[17], 0.0f);
}

// Rates below 10 Hz still get a one-sample line; a rate that is not above 0 stops the sweep rather than
// leaving its phase not a number for good, and a usual rate later sweeps again.
TEST(Chorus, RatesBelowTenHertzStillGetAOneSampleLineAndAFiniteSweep)
{
    for (float rate : {5.0f, 0.0f, -3.0f})
    {
        SCOPED_TRACE(rate);
        MChorus chorus;
        chorus.setSampleRate(rate);
        EXPECT_EQ(chorus.lineLeft.length, 1);
        float l = 1.0f, r = 1.0f;
        chorus.process(l, r);
        chorus.setSampleRate(44100.0f);
        const float phase = chorus.modulatorLeft.phase;
        chorus.process(l, r);
        EXPECT_TRUE(std::isfinite(chorus.modulatorLeft.phase) && std::isfinite(chorus.modulatorRight.phase));
        EXPECT_GT(chorus.modulatorLeft.phase, phase);
    }
}

TEST(Chorus, NonFiniteSettingsAreIgnored)
{
    MChorus chorus;
    chorus.setFrequency(1.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    chorus.setFrequency(inf);
    chorus.setFrequency(nan);
    chorus.setDepth(nan);
    chorus.setMix(inf);
    EXPECT_EQ(chorus.modulatorLeft.frequency, 1.5f);
    EXPECT_EQ(chorus.depth.getTargetValue(), 0.5f);
    EXPECT_EQ(chorus.mix.getTargetValue(), 0.5f);
}

TEST(DelayLine, ReadFractionalInterpolatesAndWraps)
{
    MDelayLine line;
    line.resize(10);
    for (int i = 0; i < 10; ++i)
        line.data[i] = static_cast<float>(i * i);
    line.writeIndex = 0;
    const struct
    {
        float delay, expected;
    } cases[] = {
        {2.5f, (49.0f + 64.0f) / 2},       // p = 7.5
        {0.75f, 81.0f + (0 - 81) * 0.25f}, // p = 9.25: the neighbour is data[0]
        {1.0f, 81.0f},                     // the last sample written
        {10.0f, 0.0f},                     // a full turn
        {-3.0f, 9.0f},                     // ahead of the write index wraps down
        {23.0f, 49.0f},                    // longer than the line wraps around it
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(line.readFractional(c.delay), c.expected) << "delay " << c.delay;
}

TEST(DelayLine, HugeOrNonFiniteDelaysReturnPromptly)
{
    MDelayLine line;
    line.resize(4410);
    for (float delay : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        const float v = line.readFractional(delay);
        EXPECT_EQ(v, 0.0f) << delay;
    }
}

TEST(SineOscillator, PhaseStaysInRangeForAnyIncrement)
{
    MSineOscillator oscillator;
    oscillator.setSampleRate(48000.0);
    for (float hz : {0.7f, 30000.0f, 1e9f, 3e37f})
    {
        oscillator.setFrequency(hz);
        for (int i = 0; i < 100; ++i)
        {
            oscillator.nextSample();
            ASSERT_GE(oscillator.phase, 0.0f) << hz;
            ASSERT_LT(oscillator.phase, oscillator.twoPi) << hz;
        }
    }
}

} // namespace
