/*
 * Checks designBiquad, which fills an MBiquadSection's coefficients from a filter kind, frequency,
 * sample rate, Q and gain in dB. One test compares coefficients with fixed check values. Another
 * evaluates the response of every kind at DC, at the centre frequency and at Nyquist. The last
 * drives low-pass filters designed above Nyquist with a Nyquist tone and checks the output stays
 * finite and bounded.
 */
#include "effects/MBiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

struct DesignCase
{
    MBiquadType type;
    double frequency, sampleRate, q, gainDb;
    // The expected coefficients; the denominator's leading coefficient is taken as 1, which is why
    // there are no fields a0.
    float b0, b1, b2, a1, a2;
};

TEST(DesignBiquad, ReproducesTheCheckValues)
{
    const DesignCase cases[] = {
        {lowPass, 1000, 44100, 1, 0, 0.0047304174f, 0.0094608348f, 0.0047304174f, -1.8484969f, 0.86741859f},
        {highPass, 1000, 44100, 1, 0, 0.92897886f, -1.8579577f, 0.92897886f, -1.8484969f, 0.86741859f},
        {peaking, 1000, 44100, 1, 6, 1.0476301f, -1.8849913f, 0.85665655f, -1.8849913f, 0.9042865f},
        {highPass, 150, 44100, 0.70710677, 0, 0.98500174f, -1.9700035f, 0.98500174f, -1.9697785f, 0.97022849f},
        {lowPass, 12000, 44100, 0.70710677, 0, 0.33478528f, 0.66957057f, 0.33478528f, 0.1628748f, 0.17626633f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.type << " at " << c.frequency);
        MBiquadSection section {};
        designBiquad(section, c.type, c.frequency, c.sampleRate, c.q, c.gainDb);
        EXPECT_FLOAT_EQ(section.b0, c.b0);
        EXPECT_FLOAT_EQ(section.b1, c.b1);
        EXPECT_FLOAT_EQ(section.b2, c.b2);
        EXPECT_FLOAT_EQ(section.a1, c.a1);
        EXPECT_FLOAT_EQ(section.a2, c.a2);
    }
}

// Evaluates |H| with z1 = e^(-jω), ω = 2π f / rate, and z2 its square; f = 0 gives z1 = 1 and f =
// rate / 2 gives z1 = -1.
double magnitudeAt(const MBiquadSection& s, double frequency, double sampleRate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2) /
                    (1.0 + double(s.a1) * z1 + double(s.a2) * z2));
}

TEST(DesignBiquad, EveryKindHasItsResponse)
{
    const double rate = 48000, f0 = 1000;
    struct
    {
        MBiquadType type;
        double gainDb;
        double atDc, atCentre, atNyquist;
    } expected[] = {
        {lowPass, 0, 1, 1, 0},          {highPass, 0, 0, 1, 1},          {bandPassSkirt, 0, 0, 1, 0},
        {bandPassPeak, 0, 0, 1, 0},     {notch, 0, 1, 0, 1},             {allPass, 0, 1, 1, 1},
        {peaking, 12, 1, 3.981, 1},     {lowShelf, 12, 3.981, 1.995, 1}, {highShelf, 12, 1, 1.995, 3.981},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << e.type);
        MBiquadSection section {};
        designBiquad(section, e.type, f0, rate, 1.0, e.gainDb);
        EXPECT_NEAR(magnitudeAt(section, 0.0, rate), e.atDc, 0.01);
        EXPECT_NEAR(magnitudeAt(section, f0, rate), e.atCentre, 0.01);
        EXPECT_NEAR(magnitudeAt(section, rate / 2, rate), e.atNyquist, 0.01);
    }
}

TEST(DesignBiquad, StaysStableWhenAskedAboveNyquist)
{
    for (double rate : {22050.0, 32000.0, 44100.0})
    {
        MBiquadSection section {};
        // 20000 Hz is above half of each rate, which is 11025, 16000 and 22050 Hz.
        designBiquad(section, lowPass, 20000, rate, 0.70710677, 0);
        float y = 0;
        for (int i = 0; i < 100000; ++i)
            y = section.process(i % 2 ? 1.0f : -1.0f);
        EXPECT_TRUE(std::isfinite(y)) << rate;
        EXPECT_LT(std::abs(y), 4.0f) << rate;
        // Poles inside the unit circle.
        EXPECT_LT(std::abs(section.a2), 1.0f) << rate;
    }
}

} // namespace
