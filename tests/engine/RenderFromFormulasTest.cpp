// Levels and samples worked out by hand from the engine's formulas (velocity curve and range, zone
// gain, pan law, envelope steps, interpolation), not recorded from the engine's own output.
#include "PlayingFixture.h"

#include "engine/EngineMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using playing_test::PlayingFixture;

// The "Normal" curve as drawn: level k / 300 at velocity n.
constexpr int normalCurveSteps[128] = {
    3,   7,   14,  20,  27,  33,  39,  45,  51,  56,  61,  67,  72,  77,  81,  86,  91,  95,  100,
    104, 108, 112, 116, 120, 124, 127, 131, 134, 138, 141, 145, 148, 151, 154, 157, 160, 163, 166,
    169, 171, 174, 177, 179, 182, 184, 187, 189, 192, 194, 196, 198, 201, 203, 205, 207, 209, 211,
    213, 215, 217, 219, 221, 222, 224, 226, 228, 230, 231, 233, 235, 236, 238, 239, 241, 242, 244,
    245, 247, 248, 250, 251, 252, 254, 255, 256, 258, 259, 260, 262, 263, 264, 265, 266, 268, 269,
    270, 271, 272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 285, 286, 287, 288,
    289, 290, 291, 292, 293, 294, 294, 295, 296, 297, 298, 299, 299, 300};

// Every level of the "Normal" curve is its step count over 300, stored to six significant digits.
TEST(VelocityCurveNormal, HoldsTheDrawnStepsToSixDigits)
{
    for (int n = 0; n < 128; ++n)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", normalCurveSteps[n] / 300.0);
        EXPECT_EQ(velocityCurveValue(0, n), std::strtof(text, nullptr)) << "velocity " << n << ": " << text;
    }
}

class RenderFromFormulas : public PlayingFixture
{
};

// The velocity range adds the curve's share of |floor + ceiling| to the floor: with floor -48 dB, a
// ceiling of 0 dB gives 0 dB at velocity 127 and a ceiling of -10 dB gives +10 dB.
TEST_F(RenderFromFormulas, VelocityRangeFromFloorAndCeiling)
{
    MGroup* group = addGroup();
    addZone(group, playing_test::constantSamples(4000));
    const struct
    {
        std::int32_t ceilingDb;
        float gain;
    } cases[] = {{0, 1.0f}, {-10, 3.1622777f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ceilingDb);
        engine->params.velocityCurve = 0;
        engine->params.velocityFloorDb = -48;
        engine->params.velocityCeilingDb = c.ceilingDb;
        midi(0x90, 60, 127);
        render(1);
        MVoice* voice = engine->getVoice(0);
        ASSERT_TRUE(voice->isActive());
        EXPECT_FLOAT_EQ(voice->getVelocityGain(), c.gain);
        engine->stopAllVoices();
    }
}

// Catmull-Rom through four neighbouring frames.
double catmullRom(double x, double before, double y0, double y1, double y2)
{
    const double c1 = (y1 - before) / 2.0;
    const double c2 = before - 2.5 * y0 + 2.0 * y1 - y2 / 2.0;
    const double c3 = 1.5 * (y0 - y1) + (y2 - before) / 2.0;
    return ((c3 * x + c2) * x + c1) * x + y0;
}

// A mono sample at half the engine's rate (so every other output sample falls between two frames),
// zone volume -6 dB, zone pan 0.5, a 1 ms attack, velocity 127 at 0 dB, 4-point interpolation:
// each output sample is the interpolated frame x the envelope x the zone's channel gain.
TEST_F(RenderFromFormulas, ShortRenderingFollowsGainPanEnvelopeAndInterpolation)
{
    constexpr int frames = 32;
    std::vector<std::int32_t> samples;
    for (int n = 0; n < frames; ++n)
        samples.push_back((n * n * 977 + n * 131) % 20001 - 10000);
    MGroup* group = addGroup();
    addZone(
        group, samples,
        [](MZoneParams& z)
        {
            z.volume = -6.0f;
            z.pan = 0.5f;
            z.attack = 1.0f;
        },
        1, 22050);
    engine->params.interpolationMode = 1;
    engine->params.velocityCurve = 0;
    engine->params.velocityFloorDb = -48;
    engine->params.velocityCeilingDb = 0;
    engine->updateParams();

    midi(0x90, 60, 127);
    constexpr int length = 40;
    const auto block = render(length);

    const auto frame = [&](int k)
    { return samples[static_cast<std::size_t>(std::min(k, frames - 1))] / 32768.0; };
    const double volume = std::pow(10.0, -6.0 / 20.0);
    const double gainLeft = std::fabs(1.0 - 0.5) * volume;
    const double gainRight = 1.0 * volume;
    const double attackCoef = 1.0 - std::exp(-1.0 / (1.0 * 44100.0 / 1000.0));
    double level = 0.0;
    bool attacking = true;
    for (int s = 0; s < length; ++s)
    {
        const double position = 0.5 * s;
        const int i = static_cast<int>(position);
        const double f = position - i;
        const double value =
            f == 0.0 ? frame(i)
                     : catmullRom(f, i >= 1 ? frame(i - 1) : 0.0, frame(i), frame(i + 1), frame(i + 2));
        if (attacking)
        {
            level += (1.5873016 - level) * attackCoef;
            if (level > 1.0)
            {
                level = 1.0;
                attacking = false;
            }
        }
        const double left = value * level * gainLeft;
        const double right = value * level * gainRight;
        EXPECT_NEAR(block[0][static_cast<std::size_t>(s)], left, 2e-6 * std::fabs(left) + 1e-8) << s;
        EXPECT_NEAR(block[1][static_cast<std::size_t>(s)], right, 2e-6 * std::fabs(right) + 1e-8) << s;
    }
}

} // namespace
