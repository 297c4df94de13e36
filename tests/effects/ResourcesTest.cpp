/*
 * Checks two built-in tables against fixed reference values. The shaper curve is compared with
 * printed rows and checked to be odd, strictly rising and zero at its centre, and
 * diodeClipperOutput is checked against its equation y + 0.02·sinh(y/0.026) = x. The cabinet
 * impulse is checked first as raw int16 units (first 24 values, extremes, zero tail, sum) and then
 * as floats, each one the unit divided by 32768.
 */
#include "resources/AmpShaperCurve.h"
#include "resources/CabinetImpulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace
{

TEST(AmpShaperCurve, ReproducesThePrintedRows)
{
    const struct
    {
        std::size_t entry;
        float value;
    } rows[] = {
        {5001, 0.00056519802f}, {5100, 0.045099139f}, {5500, 0.096174285f},
        {6000, 0.1165168f},     {7000, 0.13592704f},  {8000, 0.14699246f},
        {9000, 0.15475239f},    {9500, 0.15791181f},  {10000, 0.16073039f},
    };
    const auto& curve = ampShaperCurve();
    for (const auto& row : rows)
    {
        // Printed to 8 significant digits: the float must be the one those digits name.
        EXPECT_EQ(curve[row.entry], row.value) << "entry " << row.entry;
        // Each row is also checked at its mirror entry about 5000: 10000 - 5001 = 4999 must hold
        // -0.00056519802.
        EXPECT_EQ(curve[10000 - row.entry], -row.value) << "entry " << 10000 - row.entry;
    }
}

TEST(AmpShaperCurve, IsOddAndIncreasingWithZeroInTheMiddle)
{
    const auto& curve = ampShaperCurve();
    EXPECT_EQ(curve[ampShaperCurveCentre], 0.0f);
    for (std::size_t k = 1; k <= ampShaperCurveCentre; ++k)
        ASSERT_EQ(curve[ampShaperCurveCentre - k], -curve[ampShaperCurveCentre + k]) << k;
    // Strict increase over the whole table also rules out repeated entries, and ASSERT stops at
    // the first bad index instead of reporting thousands.
    for (std::size_t k = 1; k < ampShaperCurveLength; ++k)
        ASSERT_LT(curve[k - 1], curve[k]) << k;
    // The slope near 0 is about 0.565 (1 / (1 + 0.02 / 0.026)).
    EXPECT_NEAR(curve[5001] / 0.001f, 0.565, 0.001);
    // The solution satisfies its equation.
    for (double x : {0.0005, 0.3, 2.5, 4.9})
    {
        const double y = diodeClipperOutput(x);
        // The residual of the diode equation must vanish to 1e-12 in doubles, for inputs from just
        // above zero up to 4.9.
        EXPECT_NEAR(y + 0.02 * std::sinh(y / 0.026), x, 1e-12);
    }
}

TEST(CabinetImpulse, MeetsEveryKnownProperty)
{
    const std::int16_t head[24] = {-139,  -210,  -317,  -506,  -774,  -1082, -1194, -892,
                                   -236,  758,   2630,  5831,  10439, 16241, 22687, 28669,
                                   32364, 32125, 28238, 22700, 16013, 6214,  -6128, -14521};
    // The raw units are checked first, so a failure points at the stored table rather than at the
    // float conversion checked below.
    const std::int16_t* units = cabinetImpulseUnits;
    const std::int16_t* end = units + cabinetImpulseLength;
    EXPECT_TRUE(std::equal(head, head + 24, units));

    EXPECT_EQ(std::max_element(units, end) - units, 16);
    EXPECT_EQ(*std::max_element(units, end), 32364);
    EXPECT_EQ(std::min_element(units, end) - units, 76);
    EXPECT_EQ(*std::min_element(units, end), -17531);
    EXPECT_EQ(std::count(units, end, 32364), 1);
    EXPECT_EQ(std::count(units, end, -17531), 1);

    EXPECT_NE(units[4273], 0);
    // Entry 4273 is the last non-zero unit, every unit from 4274 to the end is zero, and entries
    // 4096 to 4273 stay within ±3.
    EXPECT_TRUE(std::all_of(units + 4274, end, [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(units + 4096, units + 4274, [](std::int16_t v) { return std::abs(v) <= 3; }));
    // Summed as int. 6513 / 32768 is about 0.19876099, the float sum checked at the end.
    EXPECT_EQ(std::accumulate(units, end, 0), 6513);

    const auto& samples = cabinetImpulse();
    for (std::size_t i = 0; i < cabinetImpulseLength; ++i)
        ASSERT_EQ(samples[i], static_cast<float>(units[i]) / 32768.0f);
    EXPECT_FLOAT_EQ(samples[16], 0.9876709f);
    EXPECT_FLOAT_EQ(samples[76], -0.53500366f);
    double sum = 0;
    for (float v : samples)
        sum += v;
    EXPECT_FLOAT_EQ(static_cast<float>(sum), 0.19876099f);
}

} // namespace
