/*
 * Checks MStereoDelay sample by sample and pins the MBiquad designs used for its wet filters. Most
 * cases use WireDelay, which removes filtering and mix ramping, so the expected output can be
 * worked out by hand: the impulse arrives after exactly `lengthLeft` samples and each repeat is
 * scaled by the feedback once more. The other cases cover mix at 0 and 1 with real filters, the
 * read index wrapping after the length shrinks, which times are accepted, clearing, and filter
 * stability when 12 kHz is at or above the Nyquist frequency.
 */
#include "effects/MBiquad.h"
#include "effects/MStereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// A delay with its wet filters as plain wires and its mix arrived at `m`.
struct WireDelay
{
    MStereoDelay delay;
    explicit WireDelay(float m)
    {
        // Only b0 is set. The exact equalities below hold only if the filters' other coefficients,
        // as constructed, leave the sample unchanged.
        for (auto* filter : {&delay.highPass[0], &delay.highPass[1], &delay.lowPass[0], &delay.lowPass[1]})
            filter->b0 = 1.0f;
        // Jumps the mix without a ramp, so the first samples already use `m`.
        delay.mix.setCurrentAndTargetValue(m);
    }
    float left(float input)
    {
        // The right input is held at zero and only the left output is read.
        delay.process(input, 0.0f);
        return delay.outLeft;
    }
};

TEST(StereoDelay, ImpulseComesOutAtTheExactLengthWithRepeats)
{
    const struct
    {
        std::int32_t length;
        float feedback;
    } cases[] = {{4, 0.0f}, {4, 0.5f}, {1000, 0.5f}, {1, 0.0f}, {0, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << ", feedback " << c.feedback);
        WireDelay wire(1.0f);
        wire.delay.lengthLeft = c.length;
        wire.delay.setFeedback(c.feedback);
        // Makes length 0 come out one sample late, the same as length 1.
        const std::int32_t period = std::max(c.length, 1);
        for (std::int32_t n = 0; n <= 3 * period; ++n)
        {
            const float out = wire.left(n == 0 ? 1.0f : 0.0f);
            // The impulse itself at one period, then each repeat scaled by the feedback once more.
            float expected = 0.0f;
            if (n == period)
                expected = 1.0f;
            else if (n == 2 * period)
                expected = c.feedback;
            else if (n == 3 * period)
                expected = c.feedback * c.feedback;
            // Exact equality works because 1, 0.5 and 0.25 are powers of two, so the products
            // carry no rounding.
            ASSERT_EQ(out, expected) << "sample " << n;
        }
    }
}

TEST(StereoDelay, MixZeroIsDryAndMixOneIsTheFilteredDelayedSample)
{
    // At mix 0 the output must equal the input bit for bit, even though the line holds samples.
    WireDelay dry(0.0f);
    dry.delay.lengthLeft = 3;
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(dry.left(0.25f * n), 0.25f * n);

    MStereoDelay delay;
    delay.mix.setCurrentAndTargetValue(1.0f);
    delay.lengthLeft = 2;
    delay.lowPass[0].design(lowPass, 12000.0, 48000.0, 0.70710677, 0.0);
    delay.highPass[0].design(highPass, 150.0, 48000.0, 0.70710677, 0.0);
    // The copies start from the same state as the delay's own filters. Feeding them the delayed
    // sample reproduces the wet path, low-pass first and then high-pass, and exact equality also
    // pins that order.
    MBiquad low = delay.lowPass[0], high = delay.highPass[0];
    const float inputs[] = {1.0f, -0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
    // A two-slot ring stands in for length 2: slot n % 2 is read before it is overwritten, so the
    // input from sample n comes back at n + 2.
    float line[2] = {0, 0};
    for (int n = 0; n < 6; ++n)
    {
        delay.process(inputs[n], 0.0f);
        const float delayed = line[n % 2];
        line[n % 2] = inputs[n];
        EXPECT_EQ(delay.outLeft, high.processSample(low.processSample(delayed))) << n;
    }
}

TEST(StereoDelay, ShrinkingTheLengthWrapsAfterTheNextAdvance)
{
    WireDelay wire(1.0f);
    wire.delay.lengthLeft = 1000;
    wire.delay.indexLeft = 500;
    wire.delay.lineLeft[500] = 0.75f;
    // The length now drops below the index. The read at slot 500 still returns the old 0.75, the
    // input is written there, and the index wraps to 0 because 501 is not below 100.
    wire.delay.lengthLeft = 100;
    EXPECT_EQ(wire.left(0.125f), 0.75f);
    EXPECT_EQ(wire.delay.lineLeft[500], 0.125f);
    EXPECT_EQ(wire.delay.indexLeft, 0);
}

TEST(StereoDelay, TimesAboveEightSecondsOrNotANumberAreIgnored)
{
    MStereoDelay delay;
    delay.setLeftTime(0.5f, 48000.0f);
    // 0.5 s × 48000 = 24000 samples.
    EXPECT_EQ(delay.lengthLeft, 24000);
    // Times above 8 s, NaN and infinity are rejected outright: neither the length nor the stored
    // time changes.
    for (float bad :
         {8.01f, 12.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        delay.setLeftTime(bad, 48000.0f);
        EXPECT_EQ(delay.lengthLeft, 24000);
        EXPECT_EQ(delay.timeLeft, 0.5f);
    }
    delay.setRightTime(8.0f, 192000.0f);
    // 8 s × 192000 = 1536000 samples fills the whole line.
    EXPECT_EQ(delay.lengthRight, MStereoDelay::lineCapacity);
    // Above 192 kHz a long time is limited to the line.
    delay.setRightTime(8.0f, 384000.0f);
    EXPECT_EQ(delay.lengthRight, MStereoDelay::lineCapacity);
    // A negative time is clamped to length 0 rather than being ignored.
    delay.setRightTime(-1e30f, 48000.0f);
    EXPECT_EQ(delay.lengthRight, 0);
}

TEST(StereoDelay, LinesStartZeroedAndClearResets)
{
    MStereoDelay delay;
    // Checks every 4099th slot of both lines.
    for (std::int32_t i = 0; i < MStereoDelay::lineCapacity; i += 4099)
        ASSERT_EQ(delay.lineLeft[i] + delay.lineRight[i], 0.0f);
    delay.lengthLeft = delay.lengthRight = 10;
    // With length 10, seven samples fill slots 0 to 6, so slot 3 holds data until clear() runs.
    for (int n = 0; n < 7; ++n)
        delay.process(1.0f, 1.0f);
    delay.clear();
    EXPECT_EQ(delay.indexLeft, 0);
    EXPECT_EQ(delay.indexRight, 0);
    EXPECT_EQ(delay.outLeft, 0.0f);
    EXPECT_EQ(delay.lineLeft[3], 0.0f);
}

// Pins the coefficients at 44.1 kHz. The same b0 and a2 values are expected again after the rack's
// prepare(44100).
TEST(Biquad, DelayFiltersHaveTheCheckCoefficients)
{
    MBiquad high, low;
    high.design(highPass, 150.0, 44100.0, 0.70710677f, 0.0);
    low.design(lowPass, 12000.0, 44100.0, 0.70710677f, 0.0);
    const float expectedHigh[] = {0.98500174f, -1.9700035f, 0.98500174f, -1.9697785f, 0.97022849f};
    const float expectedLow[] = {0.33478528f, 0.66957057f, 0.33478528f, 0.1628748f, 0.17626633f};
    const float gotHigh[] = {high.b0, high.b1, high.b2, high.a1, high.a2};
    const float gotLow[] = {low.b0, low.b1, low.b2, low.a1, low.a2};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(gotHigh[i], expectedHigh[i]) << i;
        EXPECT_FLOAT_EQ(gotLow[i], expectedLow[i]) << i;
    }
    EXPECT_EQ(high.frequency, 150.0f);
    EXPECT_EQ(high.type, highPass);
}

// 12 kHz is at or above Nyquist for all three rates (8000, 11025 and 12000 Hz). The alternating ±1
// input is a tone at the Nyquist frequency, and the output must stay finite and below 10.
TEST(Biquad, TwelveKilohertzLowPassStaysStableAtLowRates)
{
    for (double rate : {16000.0, 22050.0, 24000.0})
    {
        MBiquad low;
        low.design(lowPass, 12000.0, rate, 0.70710677, 0.0);
        float y = 0;
        for (int i = 0; i < 100000; ++i)
            y = low.processSample(i % 2 ? 1.0f : -1.0f);
        EXPECT_TRUE(std::isfinite(y)) << rate;
        EXPECT_LT(std::fabs(y), 10.0f) << rate;
    }
}

} // namespace
