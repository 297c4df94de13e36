/*
 * Renders notes through the engine and checks voice playback sample by sample: pitch from note,
 * tuning, fixed pitch and sample rate; interpolation by mode; the one-pole envelope; velocity gain
 * ramps; loop wrapping and the end of a sample; stereo sides; and finite output in bounded time
 * from damaged parameters. The fixture adds one group before each test, addZone hangs zones on it,
 * and play sends a note-on and renders. Tests that clear the engine add a new group and store it
 * back in group before adding zones.
 */
#include "PlayingFixture.h"

#include "engine/EngineMaths.h"
#include "tests/support/HangGuard.h"

#include <functional>

#include <limits>

using namespace playing_test;

namespace
{
class VoicePlaybackTest : public PlayingFixture
{
protected:
    void SetUp() override { group = addGroup(); }

    // Sends a MIDI note-on (status 0x90, channel 1) at the given velocity, 127 being the highest,
    // then renders the given number of samples.
    Block play(int note, int samples, int velocity = 127)
    {
        midi(0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity));
        return render(samples);
    }

    MGroup* group = nullptr;
};
} // namespace

// A sine of period 100 frames is 441 Hz at its root key and the sample's own rate.
TEST_F(VoicePlaybackTest, PitchFollowsNoteTuningFixedPitchAndSampleRate)
{
    // Each row gives the note, the zone tune in cents, the group tune in semitones, the
    // fixed-pitch flag and the sample's rate, and the expected frequency follows from 441 Hz at
    // note 60; for example "fixed pitch keeps the tuning" ignores note 40 but adds 50 cents and 1
    // semitone, 1.5 semitones in all, so 441 × 2^(1.5/12).
    const struct
    {
        const char* name;
        int note;
        float zoneTuneCents;
        float groupTuneSemitones;
        int fixedPitch;
        int sampleRate;
        double expectedHz;
    } cases[] = {
        {"root key", 60, 0.0f, 0.0f, 0, 44100, 441.0},
        {"an octave up doubles", 72, 0.0f, 0.0f, 0, 44100, 882.0},
        {"an octave down halves", 48, 0.0f, 0.0f, 0, 44100, 220.5},
        {"zone tune in cents", 60, 100.0f, 0.0f, 0, 44100, 441.0 * std::pow(2.0, 1.0 / 12.0)},
        {"group tune in semitones", 60, 0.0f, -12.0f, 0, 44100, 220.5},
        {"fixed pitch ignores the note", 72, 0.0f, 0.0f, 1, 44100, 441.0},
        {"fixed pitch keeps the tuning", 40, 50.0f, 1.0f, 1, 44100, 441.0 * std::pow(2.0, 1.5 / 12.0)},
        {"a 22,050 Hz sample at 44,100 Hz", 60, 0.0f, 0.0f, 0, 22050, 220.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from a cleared engine with a new group, so tunings set for one case
        // are not applied to the next.
        engine->clear();
        group = addGroup();
        group->params.tune = c.groupTuneSemitones;
        addZone(
            group, sineSamples(30000, 100.0),
            [&](MZoneParams& z)
            {
                z.tune = c.zoneTuneCents;
                z.fixedPitch = c.fixedPitch;
            },
            1, c.sampleRate);
        // 8,000 rendered samples give measuredFrequency many periods of the sine; the ratio to the
        // expected pitch must lie within 0.2% of 1.
        const Block block = play(c.note, 8000);
        EXPECT_NEAR(measuredFrequency(block[0], 44100.0) / c.expectedHz, 1.0, 0.002);
    }
}

// A fraction of exactly 0 reads the frame itself, whatever the mode; between frames the mode's
// 4-point interpolation applies, and modes other than 0 to 2 give 0.
TEST_F(VoicePlaybackTest, InterpolationByModeAndWholeFramesReadDirectly)
{
    std::vector<std::int32_t> samples;
    samples.reserve(64);
    // Values (i·i·37) mod 20000 − 10000 stay within ±10,000 and change irregularly, so
    // neighbouring frames differ and interpolation between them is visible.
    for (int i = 0; i < 64; ++i)
        samples.push_back((i * i * 37) % 20000 - 10000);
    addZone(group, samples);
    // The float each stored value becomes: the 16-bit value over 32768.
    const auto frame = [&](int i)
    { return static_cast<float>(samples[static_cast<std::size_t>(i)]) / 32768.0f; };

    for (const int mode : {0, 1, 2, 7})
    {
        SCOPED_TRACE(mode);
        engine->params.interpolationMode = mode;
        // Stopping the previous voice leaves only this note sounding in channel 0.
        engine->stopAllVoices();
        // At the root key the rate is 1, so output sample i reads frame i with fraction 0 and must
        // equal it bit for bit in every mode.
        const Block whole = play(60, 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(whole[0][static_cast<std::size_t>(i)], frame(i));

        engine->stopAllVoices();
        const Block half = play(48, 20); // rate 0.5: every other sample lies halfway between frames
        // At rate 0.5 output sample i sits at position i/2: odd i lies at frame k = i/2 (rounded
        // down) plus 0.5, and even i−1 at frame k exactly. Starting at 3 keeps k at least 1 so
        // frame k−1 exists; i = 3 reads halfway between frames 1 and 2 from frames 0 to 3.
        for (int i = 3; i < 20; i += 2)
        {
            const int k = i / 2;
            EXPECT_EQ(half[0][static_cast<std::size_t>(i)],
                      interpolateSample(0.5f, frame(k - 1), frame(k), frame(k + 1), frame(k + 2), mode));
            EXPECT_EQ(half[0][static_cast<std::size_t>(i - 1)], frame(k));
        }
    }
}

// Attack, decay to sustain and release follow the one-pole steps toward the overshooting targets.
TEST_F(VoicePlaybackTest, EnvelopeFollowsTheOnePoleRecurrence)
{
    // A constant sample makes every output value half the envelope level, so the test can
    // recompute the envelope from the zone's own coefficients and compare bit for bit.
    MZone* zone = addZone(group, constantSamples(100000),
                          [](MZoneParams& z)
                          {
                              z.attack = 5.0f;
                              z.decay = 20.0f;
                              z.sustain = -6.0f;
                              z.release = 10.0f;
                          });
    const Block held = play(60, 6000);
    midi(0x80, 60, 0);
    const Block released = render(1000);

    // Replays the recurrence: during attack the level steps toward a target above 1 and is clamped
    // to 1 on the first step that passes it, after which it decays toward sustainGain. The order
    // of step, clamp and output must match the voice exactly, since ASSERT_EQ compares floats bit
    // for bit.
    float level = 0.0f;
    bool attacking = true;
    for (std::size_t i = 0; i < 6000; ++i)
    {
        if (attacking)
        {
            level += (1.5873016f - level) * zone->attackCoef;
            if (level > 1.0f)
            {
                level = 1.0f;
                attacking = false;
            }
        }
        else
        {
            level += (zone->sustainGain - level) * zone->decayCoef;
        }
        ASSERT_EQ(held[0][i], 0.5f * level) << i;
    }
    // After 6,000 samples the decay has settled near the -6 dB sustain, 10^(-6/20) ≈ 0.501.
    EXPECT_NEAR(level, std::pow(10.0f, -6.0f / 20.0f), 0.01f);
    int stoppedAt = -1;
    for (std::size_t i = 0; i < 1000; ++i)
    {
        // Release aims below zero, so the level crosses 0 after finitely many steps; the sample
        // where it first reaches 0 or less is silent and the voice is freed.
        level += (-0.5873016f - level) * zone->releaseCoef;
        if (level <= 0.0f)
        {
            stoppedAt = static_cast<int>(i);
            break;
        }
        ASSERT_EQ(released[0][i], 0.5f * level) << i;
    }
    // A stop after more than one sample and inside the 1,000 rendered shows the release ran its
    // course.
    ASSERT_GT(stoppedAt, 0);
    EXPECT_EQ(released[0][static_cast<std::size_t>(stoppedAt)], 0.0f);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(VoicePlaybackTest, ReleaseWithoutReleaseTimeEndsInTheSameSample)
{
    addZone(group, constantSamples(1000), [](MZoneParams& z) { z.loopMode = 1; }); // one-shots keep release 0
    play(60, 10);
    // Note-off goes straight to the voice; with release 0 the very next rendered sample is already
    // silent and the voice freed.
    engine->getVoice(0)->noteOff();
    const Block block = render(2);
    EXPECT_EQ(block[0][0], 0.0f);
    EXPECT_EQ(activeVoices(), 0);
}

// Gains ramp by 0.01 per sample toward the zone's volume, pan and velocity gain.
TEST_F(VoicePlaybackTest, IgnoreVelocityRampsTheGainToOne)
{
    addZone(group, constantSamples(1000), [](MZoneParams& z) { z.ignoreVelocity = 1; });
    // Gain the voice starts from at velocity 1, the curve value placed on a range from -48 dB up.
    // The first output sample has already taken one 0.01 step; a ramp of 0.01 per sample covers
    // any start between 0 and 1 within 100 samples, so sample 150 carries the full gain.
    const float start = dbToGain(-48.0f + velocityCurveValue(0, 1) * 48.0f);
    const Block block = play(60, 200, 1);
    EXPECT_FLOAT_EQ(block[0][0], 0.5f * static_cast<float>(start + 0.01));
    EXPECT_FLOAT_EQ(block[0][150], 0.5f);
}

TEST_F(VoicePlaybackTest, LoopsWrapAndPlayingStopsAtTheEnd)
{
    // Rate 2 from frame 998 reaches the loop end 1000 and wraps to 500.
    MZone* zone = addZone(
        group, sineSamples(3000, 50.0),
        [](MZoneParams& z)
        {
            z.loopMode = 2;
            z.loopStart = 500;
            z.loopEnd = 1000;
            z.end = 2000;
        },
        1, 88200);
    zone->params.start = 998; // after the clamps, which keep the loop behind the start
    play(60, 1);
    EXPECT_EQ(engine->getVoice(0)->getPosition(), 500.0);

    // A rate above the loop length wraps as often as needed and stays inside the loop.
    engine->stopAllVoices();
    engine->clear();
    group = addGroup();
    addZone(
        group, sineSamples(3000, 50.0),
        [](MZoneParams& z)
        {
            z.loopMode = 2;
            z.start = 500;
            z.loopStart = 500;
            z.loopEnd = 503;
            z.end = 2000;
        },
        1, 88200);
    // Note 84 is two octaves over 60, rate 4, doubled by the 88,200 Hz sample to 8, more than the
    // 3-frame loop 500 to 503; after 500 samples the voice must still play with its position
    // inside the loop.
    play(84, 500); // rate 8
    const MVoice* voice = engine->getVoice(0);
    EXPECT_TRUE(voice->isActive());
    EXPECT_GE(voice->getPosition(), 500.0);
    EXPECT_LT(voice->getPosition(), 503.0);

    // Without a loop the voice stops once its position reaches the end.
    engine->stopAllVoices();
    engine->clear();
    group = addGroup();
    addZone(group, constantSamples(100), [](MZoneParams& z) { z.end = 50; });
    const Block block = play(60, 60);
    EXPECT_NE(block[0][48], 0.0f);
    EXPECT_EQ(block[0][49], 0.0f); // the step that reaches the end stops the voice
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(VoicePlaybackTest, StereoSamplesKeepTheirSidesAndMonoFeedsBoth)
{
    std::vector<std::int32_t> stereo;
    for (int i = 0; i < 100; ++i)
    {
        stereo.push_back(8192);
        stereo.push_back(-16384);
    }
    addZone(group, stereo, {}, 2);
    const Block block = play(60, 10);
    // Interleaved frames: 8192/32768 = 0.25 on the left and −16384/32768 = −0.5 on the right reach
    // the output unchanged at full velocity.
    EXPECT_EQ(block[0][5], 0.25f);
    EXPECT_EQ(block[1][5], -0.5f);
}

// Damaged tunings, root keys, velocity ranges, LFO depths and positions from a file or a state:
// every render ends in bounded time with finite output, and a voice whose rate or position no longer
// means anything stops instead of wrapping or stepping forever.
TEST_F(VoicePlaybackTest, DamagedValuesRenderInBoundedTime)
{
    // Close to the largest float, so any pitch computed from it overflows.
    constexpr float beyondAnyPitch = 3e38f;
    // Each case damages values after the zone is set up; 96,000 cents is 80 octaves, so that case
    // asks for a finite rate of 2^80 frames per sample.
    const struct
    {
        const char* what;
        std::function<void(MInstrument&, MGroup&, MZoneParams&)> damage;
        // Whether the voice still sounds after eight blocks: only the rate-0 root key and the
        // velocity range at the lowest 32-bit value expect it to.
        bool keepsPlaying;
    } cases[] = {
        {"zone tune beyond any pitch", [](MInstrument&, MGroup&, MZoneParams& z) { z.tune = beyondAnyPitch; },
         false},
        {"zone tune that is not a number",
         [](MInstrument&, MGroup&, MZoneParams& z) { z.tune = std::numeric_limits<float>::quiet_NaN(); },
         false},
        {"group tune beyond any pitch", [](MInstrument&, MGroup& g, MZoneParams&) { g.params.tune = 1e30f; },
         false},
        {"a finite rate of 2^80 frames per sample",
         [](MInstrument&, MGroup&, MZoneParams& z) { z.tune = 96000.0f; }, false},
        {"root key at the lowest 32-bit value",
         [](MInstrument&, MGroup&, MZoneParams& z) { z.rootKey = std::numeric_limits<std::int32_t>::min(); },
         false},
        {"root key at the highest 32-bit value (rate 0)",
         [](MInstrument&, MGroup&, MZoneParams& z) { z.rootKey = std::numeric_limits<std::int32_t>::max(); },
         true},
        {"start near 2^62, far past its loop",
         [](MInstrument&, MGroup&, MZoneParams& z) { z.start = std::uint64_t{1} << 62; }, false},
        {"start and end far beyond 2^53, no loop",
         [](MInstrument&, MGroup&, MZoneParams& z)
         {
             // From 2^62 up, a double no longer tells apart neighbouring frames beyond 2^53, so a
             // step of about one frame would not move the position; without a loop the case
             // expects the voice to stop.
             z.loopMode = 0;
             z.start = std::uint64_t{1} << 62;
             z.end = std::numeric_limits<std::uint64_t>::max();
         },
         false},
        {"velocity floor and ceiling at the lowest 32-bit value",
         [](MInstrument& e, MGroup&, MZoneParams&)
         {
             e.params.velocityFloorDb = std::numeric_limits<std::int32_t>::min();
             e.params.velocityCeilingDb = std::numeric_limits<std::int32_t>::min();
         },
         true},
        {"pitch LFO deeper than any pitch",
         [](MInstrument& e, MGroup&, MZoneParams&)
         {
             e.params.lfoTarget = 1;
             e.params.lfoDepth = 1e30f;
             e.params.lfoRate = 20.0f;
             // The LFO settings go through updateParams, as the defaults do at the top of the
             // loop.
             e.updateParams();
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine->clear();
        // Default engine settings for every case, so an engine value damaged by the previous case
        // is gone.
        engine->setDefaultParams();
        engine->updateParams();
        group = addGroup();
        MZone* zone = addZone(group, sineSamples(3000, 50.0),
                              [](MZoneParams& z)
                              {
                                  z.loopMode = 2;
                                  z.loopStart = 100;
                                  z.loopEnd = 900;
                              });
        // After the load's clamps, as a record changed later would be.
        c.damage(*engine, *group, zone->params);
        // Zones recompute what they derive from their parameters from the damaged values.
        group->updateZones();

        // Guards the render for up to 60 seconds under the case's name, so a voice that wraps or
        // steps forever is reported for that case.
        const test_support::HangGuard guard(c.what, std::chrono::seconds(60));
        midi(0x90, 60, 127);
        // Eight blocks of 256 samples; every value on both channels must be finite.
        for (int b = 0; b < 8; ++b)
        {
            const Block block = render(256);
            for (int channel = 0; channel < 2; ++channel)
                for (const float value : block[channel])
                    ASSERT_TRUE(std::isfinite(value)) << "block " << b;
        }
        EXPECT_EQ(activeVoices(), c.keepsPlaying ? 1 : 0);
        engine->stopAllVoices();
    }
}
