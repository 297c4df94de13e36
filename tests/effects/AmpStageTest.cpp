#include "effects/MAmpStage.h"
#include "resources/CabinetImpulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Runs the stage until its 441-step gain and mix ramps have arrived.
void settle(MAmpStage& stage, float input, int samples = 2000)
{
    for (int i = 0; i < samples; ++i)
    {
        float x = input;
        stage.processAmp(x);
    }
}

TEST(AmpStage, DriveFilterAtFullDriveHasTheCheckCoefficients)
{
    MAmpStage stage;
    stage.setDrive(1.0f, 44100.0);
    EXPECT_FLOAT_EQ(stage.a0, 1263.7208f);
    EXPECT_FLOAT_EQ(stage.a1, -2197.5957f);
    EXPECT_FLOAT_EQ(stage.a2, 937.87482f);
    EXPECT_FLOAT_EQ(stage.b0, 34426.922f);
    EXPECT_FLOAT_EQ(stage.b1, -2197.5957f);
    EXPECT_FLOAT_EQ(stage.b2, -32225.326f);
    const double dcGain = (double(stage.b0) + stage.b1 + stage.b2) / (double(stage.a0) + stage.a1 + stage.a2);
    EXPECT_NEAR(dcGain, 1.0, 1e-3);
}

TEST(AmpStage, DriveAboveOneIsDesignedAsOne)
{
    MAmpStage reference, stage;
    reference.setDrive(1.0f, 44100.0);
    stage.setDrive(7.5f, 44100.0);
    EXPECT_EQ(stage.a2, reference.a2);
    EXPECT_EQ(stage.b2, reference.b2);
    EXPECT_GT(stage.a2, 0.0f); // the pole stays inside the unit circle
}

TEST(AmpStage, ConstructionDesignsDriveNinetyPercentAndTheLowPass)
{
    MAmpStage stage;
    EXPECT_FLOAT_EQ(stage.lastDrive, 0.9f / 441.0f);
    EXPECT_EQ(stage.stageRate, 44100.0f);
    MAmpStage designed;
    designed.setDrive(0.9f, 44100.0);
    EXPECT_EQ(stage.b0, designed.b0);
    EXPECT_EQ(stage.a2, designed.a2);
    // Low-pass at a sixteenth of its rate.
    EXPECT_FLOAT_EQ(stage.lowPass.b0, 0.16591068f);
    EXPECT_FLOAT_EQ(stage.lowPass.b1, 0.16591068f);
    EXPECT_FLOAT_EQ(stage.lowPass.a1, -0.66817868f);
}

TEST(AmpStage, SetDriveDesignsOnlyWhileItsRampMoves)
{
    MAmpStage stage;
    // The first call with a new drive designs at once and takes over the rate.
    stage.setDrive(0.5f, 48000.0);
    EXPECT_EQ(stage.stageRate, 48000.0f);
    // The next 440 calls step the ramp home, each designing again.
    for (int i = 0; i < 440; ++i)
        stage.setDrive(0.5f, 96000.0);
    EXPECT_EQ(stage.stageRate, 96000.0f);
    EXPECT_EQ(stage.lastDrive, 0.5f);
    const float b0 = stage.b0;
    // Arrived: an unchanged drive designs nothing, also at another rate.
    stage.setDrive(0.5f, 22050.0);
    EXPECT_EQ(stage.stageRate, 96000.0f);
    EXPECT_EQ(stage.b0, b0);
}

TEST(AmpStage, InterpolatorMidpointOfASymmetricNeighbourhood)
{
    EXPECT_FLOAT_EQ(MAmpStage::interpolate(0.5f, 0, 1, 1, 0), 0.91737944f);
}

TEST(AmpStage, ConstantInputSettlesOnTheClampedShaperValue)
{
    const struct
    {
        float input, expected;
    } cases[] = {{3.0f, 0.37333628f}, {10.0f, 0.37333628f}, {-3.0f, -0.37333628f}, {-4.0f, -0.37333628f}};
    for (const auto& c : cases)
    {
        MAmpStage stage;
        settle(stage, c.input, 20000);
        float x = c.input;
        stage.processAmp(x);
        EXPECT_FLOAT_EQ(x, c.expected) << "input " << c.input;
    }
}

TEST(AmpStage, SilenceStaysExactlyZero)
{
    MAmpStage stage;
    for (int i = 0; i < 3000; ++i)
    {
        float x = 0.0f;
        stage.processAmp(x);
        ASSERT_EQ(x, 0.0f);
    }
}

TEST(AmpStage, MixZeroPassesTheInputThrough)
{
    MAmpStage stage;
    stage.setMix(0.0f);
    settle(stage, 0.3f, 500);
    for (int i = 0; i < 1000; ++i)
    {
        const float input = std::sin(0.01f * static_cast<float>(i));
        float x = input;
        stage.processAmp(x);
        ASSERT_EQ(x, input);
    }
    // The filter and shaper states still ran.
    EXPECT_NE(stage.y1, 0.0f);
}

// A drive-filter step that is not finite reads the table middle (never an index formed from NaN) and
// clears the filter's history, which would otherwise stay non-finite for good; the stage then plays on.
TEST(AmpStage, NonFiniteDriveFilterStepClearsTheHistory)
{
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(bad);
        MAmpStage stage;
        settle(stage, 0.3f, 500);
        float x = bad;
        stage.processAmp(x);
        if (std::isfinite(bad))
        {
            EXPECT_TRUE(std::isfinite(x));
        }
        for (const float value : {stage.x1, stage.x2, stage.y1, stage.y2})
            EXPECT_TRUE(std::isfinite(value)) << value;
        float y = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            y = 0.3f;
            stage.processAmp(y);
        }
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_NE(y, 0.0f);
    }
}

TEST(AmpStage, CabinetOfAUnitImpulseIsTheScaledResponse)
{
    MAmpStage stage;
    const auto& h = cabinetImpulse();
    for (std::size_t n = 0; n < 4400; ++n)
    {
        float x = n == 0 ? 1.0f : 0.0f;
        stage.processCabinet(x);
        const float expected = n < 4274 ? 0.054f * h[n] : 0.0f;
        ASSERT_NEAR(x, expected, 1e-7) << "sample " << n;
    }
    EXPECT_EQ(stage.convolver.getHeadConvolver().getSegmentCount(), 32u);
    EXPECT_EQ(stage.convolver.getNearTailConvolver().getSegmentCount(), 2u);
    EXPECT_EQ(stage.convolver.getFarTailConvolver().getSegmentCount(), 0u);
}

TEST(AmpStage, ResetRedesignsTheLowPassAtTheStageRateAndClearsTheHistory)
{
    MAmpStage stage;
    settle(stage, 0.5f, 100);
    stage.reset();
    EXPECT_EQ(stage.x1, 0.0f);
    EXPECT_EQ(stage.y2, 0.0f);
    EXPECT_EQ(stage.lowPass.y1, 0.0f);
    EXPECT_FLOAT_EQ(stage.lowPass.b0, 0.16591068f);
}

} // namespace
