/*
 * Tests the level, range and drawing rules of RLevelMeter and RVUMeter, and when RLevelMeterDriver
 * runs. Time is moved on by calling the shared driver's tick() directly, and in these tests each
 * tick lowers a meter's level by 1 dB. Row-coded pictures let a snapshot show which source rows
 * were drawn.
 */
#include "editor/RLevelMeterDriver.h"
#include "editor/RVUMeter.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

namespace
{
// The rows of a vertical meter's drawing that show the bar.
int drawnRows(RLevelMeter& meter)
{
    // Counts the rows of column 0 with any alpha: for a vertical bar, its drawn height.
    const auto image = skin_test::snapshot(meter);
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        rows += image.getPixelAt(0, y).getAlpha() > 0 ? 1 : 0;
    return rows;
}

// Each tick goes through the one shared driver instance.
void ticks(int count)
{
    for (int i = 0; i < count; ++i)
        RLevelMeterDriver::getInstance().tick();
}

TEST(LevelMeter, StartsFullAndFallsOneDbPerTickToJustBelowItsMinimum)
{
    // The range here is 0 to -30 dB: 15 ticks give -15 dB and half the 14 rows, 30 ticks give
    // none, and 35 ticks stop at -31, one below the minimum.
    RLevelMeter meter(skin_test::rowCodedPicture(2, 14));
    EXPECT_EQ(meter.getLevelDb(), 0.0f);
    EXPECT_EQ(drawnRows(meter), 14);
    ticks(15);
    EXPECT_EQ(drawnRows(meter), 7);
    // The lower half of the bar shows the picture's lower rows.
    const auto image = skin_test::snapshot(meter);
    // The bar fills from the bottom and shows the picture in place: drawn row 7 is source row 7.
    EXPECT_EQ(image.getPixelAt(0, 6).getAlpha(), 0);
    EXPECT_EQ(skin_test::rowOf(image.getPixelAt(0, 7)), 7);
    ticks(15);
    EXPECT_EQ(meter.getLevelDb(), -30.0f);
    EXPECT_EQ(drawnRows(meter), 0);
    ticks(5);
    EXPECT_EQ(meter.getLevelDb(), -31.0f);
}

TEST(LevelMeter, BarFadeAndDoubleResolutionDrawing)
{
    // A 4 x 28 picture marked "2x" counts as 2 x 14; at half level, drawn row 7 comes from about
    // source rows 14 and 15.
    auto doubled = skin_test::rowCodedPicture(4, 28);
    doubled.getProperties()->set("2x", true);
    RLevelMeter meter(doubled);
    EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(0, 0, 2, 14));
    ticks(15);
    auto image = skin_test::snapshot(meter);
    EXPECT_EQ(image.getPixelAt(0, 6).getAlpha(), 0);
    EXPECT_NEAR(skin_test::rowOf(image.getPixelAt(0, 7)), 14.5, 1) << "source rows at twice the pixel size";

    // In fade mode the whole image is drawn with opacity set by the level: at -15 of a 30 dB
    // range, alpha is about half.
    meter.setFadeMode(true);
    image = skin_test::snapshot(meter);
    EXPECT_NEAR(image.getPixelAt(0, 0).getAlpha(), 128, 2) << "half opacity at half the range";
    EXPECT_NEAR(skin_test::rowOf(image.getPixelAt(0, 13)), 13, 2) << "whole image at its own pixel size";

    // A 14 x 2 picture is wider than tall, so the meter is horizontal; at half level columns 0..6
    // are drawn and 7 onward stay empty.
    RLevelMeter wide(skin_test::picture(
        14, 2, [](int x, int) { return juce::Colour(static_cast<juce::uint8>(x), 0, 0); }));
    EXPECT_TRUE(wide.isHorizontal());
    ticks(15);
    image = skin_test::snapshot(wide);
    EXPECT_GT(image.getPixelAt(6, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(7, 0).getAlpha(), 0);
}

TEST(LevelMeter, RangeAndRaisingRules)
{
    RLevelMeter meter(skin_test::rowCodedPicture(2, 14));
    // After the minimum is raised to 10, above the maximum of 0, setMaximum(20) leaves the maximum
    // at 0.
    meter.setMinimum(10.0f);
    meter.setMaximum(20.0f);
    EXPECT_EQ(meter.getMaximumDb(), 0.0f) << "the maximum moves only while it lies above the minimum";

    RLevelMeter raised(skin_test::rowCodedPicture(2, 14));
    // 40 ticks take the level to its floor of -31. A linear peak turns into 20 * log10(peak) dB,
    // so 1 gives 0 and 2 gives 6.0206, while 0 and -1 leave -31. Infinite and NaN raises leave the
    // level at 6.0206.
    ticks(40);
    const std::pair<float, float> peaks[] = {{0.0f, -31.0f}, {-1.0f, -31.0f}, {1.0f, 0.0f}, {2.0f, 6.0206f}};
    for (const auto& [peak, db] : peaks)
    {
        raised.raiseLevelLinear(peak);
        EXPECT_NEAR(raised.getLevelDb(), db, 1e-3) << peak;
    }
    raised.raiseLevelDb(std::numeric_limits<float>::infinity());
    raised.raiseLevelDb(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(raised.getLevelDb(), 6.0206f, 1e-3);

    // An empty range draws without dividing by it.
    RLevelMeter empty(skin_test::rowCodedPicture(2, 14));
    // A minimum of 0 equals the maximum, so the range is empty: at 0 dB nothing is drawn, and a
    // raise to 3 dB, past the range, draws all 14 rows.
    empty.setMinimum(0.0f);
    EXPECT_EQ(drawnRows(empty), 0);
    empty.raiseLevelDb(3.0f);
    EXPECT_EQ(drawnRows(empty), 14);
}

// A row-coded strip of 60 frames of 10 x 10: the frame drawn is the top row's code / 10.
int vuFrame(RVUMeter& meter)
{
    const auto image = skin_test::snapshot(meter);
    return skin_test::rowOf(image.getPixelAt(0, 0)) / 10;
}

TEST(VuMeter, ShowsTheFrameOfItsLevel)
{
    // 10 x 600 gives 60 frames of 10 x 10 and a minimum of -20: 0 dB shows the last frame 59, -10
    // dB after 10 ticks shows 29, -20 shows 0, and the level stops at -21.
    RVUMeter meter(skin_test::rowCodedPicture(10, 600));
    EXPECT_EQ(meter.getFrameCount(), 60);
    EXPECT_EQ(meter.getMinimumDb(), -20.0f);
    EXPECT_EQ(vuFrame(meter), 59) << "a new meter shows 0 dB";
    ticks(10);
    EXPECT_EQ(vuFrame(meter), 29);
    ticks(10);
    EXPECT_EQ(vuFrame(meter), 0);
    ticks(5);
    EXPECT_EQ(meter.getLevelDb(), -21.0f);
    meter.raiseLevelDb(4.0f);
    EXPECT_EQ(vuFrame(meter), 47) << "above the maximum the needle moves back";

    // A frame count of 1 is refused and 60 kept; 30 frames of 600 / 30 = 20 rows give bounds of 10
    // x 20.
    meter.setFrameCount(1);
    EXPECT_EQ(meter.getFrameCount(), 60);
    meter.setFrameCount(30);
    EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(0, 0, 10, 20));

    // A strip wider than tall gives no frames and a current index of -1.
    RVUMeter wide(skin_test::rowCodedPicture(20, 10));
    EXPECT_EQ(wide.getFrameCount(), 0);
    EXPECT_EQ(wide.currentFrameIndex(), -1);
    skin_test::snapshot(wide); // draws nothing, divides by nothing
}

TEST(LevelMeterDriver, RunsExactlyWhileMetersExist)
{
    // The driver starts with a meter and stops once the scoped meter is destroyed, then starts
    // again with the next one.
    auto& driver = RLevelMeterDriver::getInstance();
    {
        RLevelMeter meter(skin_test::rowCodedPicture(2, 14));
        EXPECT_TRUE(driver.isRunning());
    }
    EXPECT_FALSE(driver.isRunning());
    RLevelMeter again(skin_test::rowCodedPicture(2, 14));
    EXPECT_TRUE(driver.isRunning());
}
} // namespace
