/*
 * Tests the engine's numeric helpers. These cover sample interpolation by mode, decibel-to-gain
 * and semitone-to-ratio conversion through lookup tables with a power-function fallback outside
 * the tables, and velocity curves chosen by selector. The fixture fills the pitch and gain tables
 * once for the suite, before any of its tests read them. expectSameFloat compares NaN, infinities
 * and zero exactly and all other values with gtest's float tolerance. The last test runs every
 * helper in a loop under an allocation counter.
 */
#include "engine/EngineMaths.h"
#include "resources/VelocityCurves.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

class EngineMaths : public ::testing::Test
{
protected:
    // Runs once before the fixture's tests, which all assume both tables are filled.
    static void SetUpTestSuite() { fillPitchAndGainTables(); }
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double infD = std::numeric_limits<double>::infinity();

// NaN never equals itself, so it is checked with isnan. Infinities and zero are compared exactly,
// and everything else within EXPECT_FLOAT_EQ's tolerance.
void expectSameFloat(float actual, double expected)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (std::isinf(expected) || expected == 0)
        EXPECT_EQ(actual, expected);
    else
        EXPECT_FLOAT_EQ(actual, static_cast<float>(expected));
}

TEST_F(EngineMaths, InterpolateSampleByMode)
{
    struct
    {
        float x, yMinus1, y0, y1, y2;
        std::int32_t mode;
        float expected;
    } cases[] = {
        {0.25f, 0, 1, 3, 2, 0, 1.5f},
        {0.0f, 0, 1, 3, 2, 0, 1.0f},
        {0.5f, 0, 1, 3, 2, 1, 2.125f},
        {0.0f, 0, 1, 3, 2, 1, 1.0f},
        {1.0f, 0, 1, 3, 2, 1, 3.0f},
        {0.3f, -1, 0, 1, 2, 1, 0.3f},
        {0.5f, 0, 1, 1, 0, 2, 0.91737944f},
        // The optimal polynomial does not pass through y0: callers read whole frames themselves.
        {0.0f, 0, 1, 3, 2, 2, 1.2024524f},
        {0.5f, 0, 1, 3, 2, 3, 0.0f},
        {0.5f, 0, 1, 3, 2, -1, 0.0f},
        {0.0f, 0, 1, 3, 2, 99, 0.0f},
    };
    // Mode 0 is linear: 1 + 0.25 × (3 - 1) = 1.5. Mode 1 returns y0 at x = 0 and y1 at x = 1.
    // Modes 3, -1 and 99 give 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.x);
        EXPECT_NEAR(interpolateSample(c.x, c.yMinus1, c.y0, c.y1, c.y2, c.mode), c.expected, 1e-6f);
    }
}

TEST_F(EngineMaths, TablesSpanTheirRanges)
{
    // Index 1200 is one octave above index 0, so entries step by one cent, from 0.25 at index 0
    // through 1.0 at 2400 to 4.0 at the last entry.
    EXPECT_EQ(pitchRatioTable[0], 0.25f);
    EXPECT_EQ(pitchRatioTable[1200], 0.5f);
    EXPECT_EQ(pitchRatioTable[2400], 1.0f);
    EXPECT_EQ(pitchRatioTable[3600], 2.0f);
    EXPECT_EQ(pitchRatioTable[pitchRatioTableSize - 1], 4.0f);
    // Index 0 is -60 dB and 4000 is -20 dB, so entries step by 0.01 dB up to 1.0 (0 dB) at the
    // last entry.
    EXPECT_EQ(gainTable[0], 0.001f);
    EXPECT_EQ(gainTable[4000], 0.1f);
    EXPECT_EQ(gainTable[gainTableSize - 1], 1.0f);
}

TEST_F(EngineMaths, DbToGainCutsToTheTableStepInsideItsRange)
{
    struct
    {
        float db;
        double gain;
    } cases[] = {
        {0.0f, 1.0},
        {-0.005f, 1.0},
        {-0.015f, 0.99884937}, // cut to -0.01 dB
        {-0.019f, 0.99884937}, // toward zero, not to the nearest step
        {-6.25f, 0.486967525},
        {-20.0f, 0.1},
        {-59.995f, 0.00100115196}, // -59.99 dB
        {-60.0f, 0.001},
        {-60.5f, 0.000944060876}, // below the table: the power function
        {-100.0f, 1e-05},
        {0.001f, 1.00011514}, // above the table
        {3.0f, 1.41253754},
        {nan, std::numeric_limits<double>::quiet_NaN()},
        {-inf, 0.0},
    };
    // Above the table and below -60 dB the gain is computed exactly, e.g. 3 dB gives 1.41253754.
    // -inf gives 0, and NaN stays NaN.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.db);
        expectSameFloat(dbToGain(c.db), c.gain);
    }
}

TEST_F(EngineMaths, SemitonesToRatioCutsToWholeCentsInsideItsRange)
{
    struct
    {
        float semitones;
        double ratio;
    } cases[] = {
        {0.0f, 1.0},
        {0.015f, 1.00057779},   // 1 cent
        {-0.015f, 0.999422544}, // -1 cent
        {0.999f, 1.0588513},    // 99 cents
        {-0.999f, 0.944419673},
        {7.0f, 1.49830708},
        {12.0f, 2.0},
        {-12.0f, 0.5},
        {24.0f, 4.0},
        {-24.0f, 0.25},
        {24.5f, 4.11720895}, // outside the table: the power function
        {25.0f, 4.23785238},
        {-25.0f, 0.235968578},
        {nan, std::numeric_limits<double>::quiet_NaN()},
        {inf, infD},
        {-inf, 0.0},
    };
    // 0.999 semitones is 99.9 cents and is used as 99 cents, giving 1.0588513. ±24 semitones are
    // the table's ends, and 24.5 gives 2^(24.5/12).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        expectSameFloat(semitonesToRatio(c.semitones), c.ratio);
    }
}

TEST_F(EngineMaths, VelocityCurvesBySelector)
{
    struct
    {
        std::int32_t selector;
        int velocity;
        float level;
    } cases[] = {
        {0, 0, 0.01f},       {0, 64, 0.753333f},   {0, 127, 1.0f},         // Normal
        {1, 0, 0.0f},        {1, 64, 0.1385324f},  {1, 127, 1.0f},         // Weak
        {2, 0, 0.0f},        {2, 64, 0.503937f},   {2, 127, 1.0f},         // Strong
        {3, 64, 0.1385324f}, {-1, 64, 0.1385324f}, {1000, 64, 0.1385324f}, // others are Weak
        {0, 200, 1.0f},      {2, -3, 0.0f},        {1, 128, 1.0f},         // out-of-range velocities
    };
    // Selectors other than 0 and 2 use the Weak curve, and velocities are held to 0..127, so 200
    // reads as 127, 128 as 127 and -3 as 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "curve " << c.selector << " velocity " << c.velocity);
        EXPECT_EQ(velocityCurveValue(c.selector, c.velocity), c.level);
    }
}

TEST(VelocityCurves, FollowTheirDefinitions)
{
    for (int n = 0; n < velocityCurveLength; ++n)
    {
        SCOPED_TRACE(n);
        // Entry n uses t = (n + 1) / 128. Weak is 1 - sqrt(1 - t²) except at entry 0, which is 0,
        // and Strong is n / 127.
        const float t = static_cast<float>(n + 1) / 128.0f;
        const float weak = n == 0 ? 0.0f : 1.0f - std::sqrt(1.0f - t * t);
        EXPECT_EQ(velocityCurves[1][n], weak);
        EXPECT_NEAR(velocityCurves[2][n], n / 127.0, 6e-7);

        // The drawn curve is a rising list of steps of 1/300, stored to six digits.
        const double steps = velocityCurves[0][n] * 300.0;
        // For example 0.753333 × 300 = 225.9999, which lies within 2e-4 of a whole step.
        EXPECT_NEAR(steps, std::round(steps), 2e-4);
        if (n > 0)
        {
            EXPECT_GE(velocityCurves[0][n], velocityCurves[0][n - 1]);
        }
    }
}

TEST_F(EngineMaths, RunWithoutAllocating)
{
    test_support::ScopedAllocationCounter counter;
    float sum = 0;
    for (int n = 0; n < 1000; ++n)
    {
        const float x = static_cast<float>(n);
        // The inputs sweep modes 0 to 2, gains from 0 down to -99.9 dB and pitches from -25 to
        // 24.95 semitones, so both the table paths and the power-function paths run.
        sum += interpolateSample(0.5f, x, x, x, x, n % 3) + dbToGain(-x / 10.0f) +
               semitonesToRatio(x / 20.0f - 25.0f) + velocityCurveValue(n % 4, n % 128);
    }
    EXPECT_EQ(counter.allocations(), 0);
    // A finite sum shows that no call returned NaN or infinity.
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
