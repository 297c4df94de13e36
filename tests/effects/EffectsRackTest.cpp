/*
 * Checks MEffectsRack against ReferenceChain, which sets up the same units by hand and runs them
 * in the order amp, cabinet, delay, chorus, reverb. Rack and reference are compared exactly,
 * sample by sample. Further cases cover bit-exact pass-through when every unit is off, a
 * switched-off unit keeping its state, a reverb send that switches the reverb on and writes its
 * settings back into the parameters, and delay lengths derived from time, sync and tempo. The rest
 * cover what prepare resets and what it keeps, recovery from overflowed state, and the absence of
 * allocation in process and setParameters.
 */
#include "effects/MEffectsRack.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{

MInstrumentParams quietParams()
{
    MInstrumentParams p;
    // Zeroes every field, including all enable flags, both sync indices and reverbSend. Only the
    // values below are then set, so that an enabled unit audibly changes the signal.
    std::memset(&p, 0, sizeof p);
    p.distortionDrive = 0.6f;
    p.distortionGain = 0.8f;
    p.distortionMix = 0.7f;
    p.delayTime = 0.01f;
    p.delayFeedback = 0.4f;
    p.delayMix = 0.5f;
    p.chorusFrequency = 1.3f;
    p.chorusMod = 0.6f;
    p.chorusMix = 0.5f;
    p.reverbSize = 0.5f;
    p.reverbDamping = 0.4f;
    p.reverbWidth = 0.9f;
    p.reverbMix = 0.25f;
    return p;
}

struct Signal
{
    std::vector<float> left, right;
    // A seeded generator makes the signal repeatable. Left and right draw alternately from the
    // same generator, so the two channels differ.
    explicit Signal(std::size_t n, unsigned seed = 3) : left(n), right(n)
    {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> d(-0.9f, 0.9f);
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = d(generator);
            right[i] = d(generator);
        }
    }
};

// The units as the rack configures them after prepare(rate) and setParameters(p), chained by hand.
struct ReferenceChain
{
    // One stage per channel. The cabinet uses MAmpStage as well, through processCabinet.
    MAmpStage amp[2];
    MAmpStage cabinet[2];
    MStereoDelay delay;
    MChorus chorus;
    juce::Reverb reverb;
    bool ampOn, cabinetOn, delayOn, chorusOn, reverbOn;

    // Settings are applied only to enabled units, so a disabled unit keeps its defaults, just as
    // the exact comparisons require of the rack.
    ReferenceChain(double rate, const MInstrumentParams& p)
        : ampOn(p.distortionEnabled), cabinetOn(p.cabinetEnabled), delayOn(p.delayEnabled),
          chorusOn(p.chorusEnabled), reverbOn(p.reverbEnabled)
    {
        reverb.setSampleRate(rate);
        chorus.setSampleRate(static_cast<float>(rate));
        for (auto* stage : {&amp[0], &amp[1], &cabinet[0], &cabinet[1]})
            stage->reset();
        delay.clear();
        reverb.reset();
        // Gives the delay's mix a 10 ms ramp at this rate.
        delay.mix.reset(rate, 0.01);
        for (int side = 0; side < 2; ++side)
        {
            // Both sides get a 150 Hz high-pass and a 12 kHz low-pass with Q ≈ 1/√2.
            delay.highPass[side].design(highPass, 150.0, rate, 0.70710677f, 0.0);
            delay.lowPass[side].design(lowPass, 12000.0, rate, 0.70710677f, 0.0);
        }
        if (ampOn)
            for (auto& stage : amp)
            {
                stage.setDrive(p.distortionDrive, rate);
                stage.setGain(p.distortionGain);
                stage.setMix(p.distortionMix);
            }
        if (delayOn)
        {
            // quietParams leaves both sync indices at 0, which the DelayLengths cases show selects
            // the plain time, so both sides get the same length.
            delay.setLeftTime(p.delayTime, static_cast<float>(rate));
            delay.setRightTime(p.delayTime, static_cast<float>(rate));
            delay.setFeedback(p.delayFeedback);
            delay.setMix(p.delayMix);
        }
        if (chorusOn)
        {
            chorus.setFrequency(p.chorusFrequency);
            chorus.setDepth(p.chorusMod);
            chorus.setMix(p.chorusMix);
        }
        if (reverbOn)
            reverb.setParameters(
                {p.reverbSize, p.reverbDamping, p.reverbMix, 1.0f - p.reverbMix, p.reverbWidth, 0.0f});
    }

    void process(float& l, float& r)
    {
        if (ampOn)
        {
            amp[0].processAmp(l);
            amp[1].processAmp(r);
        }
        if (cabinetOn)
        {
            cabinet[0].processCabinet(l);
            cabinet[1].processCabinet(r);
        }
        if (delayOn)
        {
            // The delay leaves its results in outLeft and outRight, so they are copied back into
            // the samples.
            delay.process(l, r);
            l = delay.outLeft;
            r = delay.outRight;
        }
        if (chorusOn)
            chorus.process(l, r);
        if (reverbOn)
            reverb.processStereo(&l, &r, 1);
    }
};

// No prepare is called and every enable flag is zero. A NaN still comes out as NaN and infinity as
// infinity, so units that are off never touch the samples.
TEST(EffectsRack, AllFlagsOffIsBitExactPassThrough)
{
    auto rack = std::make_unique<MEffectsRack>();
    auto p = quietParams();
    rack->setParameters(p);
    const Signal in(2000);
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        float l = in.left[i], r = in.right[i];
        rack->process(l, r);
        ASSERT_EQ(l, in.left[i]);
        ASSERT_EQ(r, in.right[i]);
    }
    float nan = std::nanf(""), inf = INFINITY;
    rack->process(nan, inf);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(inf, INFINITY);
}

TEST(EffectsRack, EachUnitAloneAndAllTogetherEqualTheUnitsInChainOrder)
{
    struct Case
    {
        const char* name;
        int distortion, cabinet, delay, chorus, reverb;
    };
    // Each unit alone, then all five together, which also checks the chain order.
    const Case cases[] = {
        {"distortion", 1, 0, 0, 0, 0}, {"cabinet", 0, 1, 0, 0, 0}, {"delay", 0, 0, 1, 0, 0},
        {"chorus", 0, 0, 0, 1, 0},     {"reverb", 0, 0, 0, 0, 1},  {"all", 1, 1, 1, 1, 1},
    };
    const Signal in(3000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto p = quietParams();
        p.distortionEnabled = c.distortion;
        p.cabinetEnabled = c.cabinet;
        p.delayEnabled = c.delay;
        p.chorusEnabled = c.chorus;
        p.reverbEnabled = c.reverb;
        auto rack = std::make_unique<MEffectsRack>();
        rack->prepare(48000.0);
        rack->setParameters(p);
        // The reference is built with the same rate and parameters after the rack, and each sample
        // must match exactly.
        auto reference = std::make_unique<ReferenceChain>(48000.0, p);
        for (std::size_t i = 0; i < in.left.size(); ++i)
        {
            float l = in.left[i], r = in.right[i];
            float refL = l, refR = r;
            rack->process(l, r);
            reference->process(refL, refR);
            ASSERT_EQ(l, refL) << "sample " << i;
            ASSERT_EQ(r, refR) << "sample " << i;
        }
    }
}

TEST(EffectsRack, UnitSwitchedOffKeepsItsStateAndTakesUpAgain)
{
    auto p = quietParams();
    p.chorusEnabled = 1;
    auto rack = std::make_unique<MEffectsRack>();
    rack->prepare(44100.0);
    rack->setParameters(p);
    auto reference = std::make_unique<ReferenceChain>(44100.0, p);
    const Signal in(1500);
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        // The chorus is off for samples 500 to 999. During that span the reference is not run and
        // the rack must pass the input through unchanged. From sample 1000 on, the rack must
        // continue from the state it had at sample 499, so switching off neither advances nor
        // resets the chorus.
        const bool on = i < 500 || i >= 1000;
        p.chorusEnabled = on ? 1 : 0;
        // setParameters runs on every sample, so repeating the same settings must not disturb the
        // chorus either.
        rack->setParameters(p);
        float l = in.left[i], r = in.right[i];
        float refL = l, refR = r;
        rack->process(l, r);
        if (on)
            reference->process(refL, refR);
        ASSERT_EQ(l, refL) << "sample " << i;
        ASSERT_EQ(r, refR) << "sample " << i;
    }
}

TEST(EffectsRack, ReverbSendTurnsTheReverbOnAndWritesItsSettingsBack)
{
    const struct
    {
        int enabled;
        float send;
        bool runs, written;
    } cases[] = {{0, 0.3f, true, true}, {1, 0.3f, true, false}, {0, 0.0f, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << ", send " << c.send);
        auto rack = std::make_unique<MEffectsRack>();
        // Settings of a fresh rack, used to show that an idle reverb is not reconfigured.
        const auto before = rack->getReverb().getParameters();
        auto p = quietParams();
        p.reverbEnabled = c.enabled;
        p.reverbSend = c.send;
        rack->setParameters(p);
        EXPECT_EQ(rack->isReverbEnabled(), c.runs);
        // The enable flag itself is never written back.
        EXPECT_EQ(p.reverbEnabled, c.enabled);
        const auto settings = rack->getReverb().getParameters();
        if (c.written)
        {
            EXPECT_EQ(p.reverbSize, 0.6f);
            EXPECT_EQ(p.reverbDamping, 1.0f);
            EXPECT_EQ(p.reverbWidth, 0.7f);
            EXPECT_EQ(p.reverbMix, 0.3f);
            EXPECT_EQ(settings.roomSize, 0.6f);
            EXPECT_EQ(settings.damping, 1.0f);
            EXPECT_EQ(settings.width, 0.7f);
            EXPECT_EQ(settings.wetLevel, 0.3f);
            // dryLevel is 1 − 0.3, which is not exact in float, hence the tolerant comparison.
            EXPECT_FLOAT_EQ(settings.dryLevel, 0.7f);
        }
        else
        {
            const auto untouched = quietParams();
            EXPECT_EQ(p.reverbSize, untouched.reverbSize);
            EXPECT_EQ(p.reverbMix, untouched.reverbMix);
        }
        if (!c.runs)
        {
            EXPECT_EQ(settings.roomSize, before.roomSize);
        }
    }
}

TEST(EffectsRack, DelayLengthsFollowTimeSyncAndTempo)
{
    const struct
    {
        float bpm;
        int beats;
        float delayTime;
        int syncLeft, syncRight;
        double rate;
        std::int32_t lengthLeft, lengthRight;
    } cases[] = {
        {120, 4, 0.25f, 3, 0, 48000, 24000, 12000},     // "1/4" is 0.5 s
        {120, 4, 0.25f, 8, 14, 48000, 32000, 12000},    // "1/2 Triplet"; index 14 uses the time
        {0, 4, 0.25f, 3, 1, 48000, 12000, 12000},       // no tempo: the time
        {120, 3, 0.1f, 1, 2, 44100, 66150, 33075},      // 3/4: a bar is 1.5 s
        {120, 4, 8.0f, 0, 0, 192000, 1536000, 1536000}, // the full line
        {20, 4, 0.25f, 1, 0, 48000, 4800, 12000},       // 12 s is ignored: previous length kept
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bpm << " bpm, sync " << c.syncLeft << "/" << c.syncRight);
        auto rack = std::make_unique<MEffectsRack>();
        rack->prepare(c.rate);
        auto p = quietParams();
        p.delayEnabled = 1;
        p.delayTime = 0.1f;
        // 0.1 s × 48000 = 4800 samples, the length a rejected time leaves in place.
        rack->setParameters(p); // the previous lengths: 0.1 s
        rack->setTempo(c.bpm, c.beats);
        p.delayTime = c.delayTime;
        p.delaySyncLeft = c.syncLeft;
        p.delaySyncRight = c.syncRight;
        rack->setParameters(p);
        EXPECT_EQ(rack->getDelay().lengthLeft, c.lengthLeft);
        EXPECT_EQ(rack->getDelay().lengthRight, c.lengthRight);
    }
    // delaySeconds is static and returns seconds without limiting them. At 120 bpm a half note is
    // 1 s, and its triplet is 2/3 s; the 12 s bar comes back as is, and a NaN time with index 0
    // passes through.
    EXPECT_FLOAT_EQ(MEffectsRack::delaySeconds(0.25f, 8, 120.0f, 4), 0.6666667f);
    EXPECT_EQ(MEffectsRack::delaySeconds(0.25f, 1, 20.0f, 4), 12.0f);
    EXPECT_TRUE(std::isnan(MEffectsRack::delaySeconds(std::nanf(""), 0, 120.0f, 4)));
}

TEST(EffectsRack, PrepareKeepsLengthsAndChorusRatesUntilTheNextParameters)
{
    auto rack = std::make_unique<MEffectsRack>();
    auto p = quietParams();
    p.delayEnabled = 1;
    p.chorusEnabled = 1;
    p.delayTime = 0.25f;
    p.chorusFrequency = 2.0f;
    rack->setParameters(p);
    // setParameters before any prepare gives 0.25 s → 12000 samples, the same as 48 kHz would.
    EXPECT_EQ(rack->getDelay().lengthLeft, 12000);
    rack->prepare(96000.0);
    // prepare(96000) leaves both lengths alone until the next setParameters.
    EXPECT_EQ(rack->getDelay().lengthLeft, 12000);
    EXPECT_EQ(rack->getDelay().lengthRight, 12000);
    // After prepare the modulators sit at 0.7 and 0.9 Hz instead of the 2 Hz set earlier.
    EXPECT_EQ(rack->getChorus().modulatorLeft.frequency, 0.7f);
    EXPECT_EQ(rack->getChorus().modulatorRight.frequency, 0.9f);
    // 9600 samples is 0.1 s at 96 kHz.
    EXPECT_EQ(rack->getChorus().lineLeft.length, 9600);
    rack->setParameters(p);
    // Now 0.25 s × 96000 = 24000 samples. The right modulator runs at 1.2 times the left.
    EXPECT_EQ(rack->getDelay().lengthLeft, 24000);
    EXPECT_EQ(rack->getChorus().modulatorLeft.frequency, 2.0f);
    EXPECT_FLOAT_EQ(rack->getChorus().modulatorRight.frequency, 2.4f);
}

TEST(EffectsRack, PrepareResetsTheDelayRampAndDesignsItsFilters)
{
    auto rack = std::make_unique<MEffectsRack>();
    rack->prepare(44100.0);
    const auto& delay = rack->getDelay();
    // prepare leaves the mix at 1 with no ramp in progress.
    EXPECT_FALSE(delay.mix.isSmoothing());
    EXPECT_EQ(delay.mix.getCurrentValue(), 1.0f);
    // The coefficients equal the ones pinned by the Biquad test at 44.1 kHz.
    EXPECT_FLOAT_EQ(delay.highPass[1].b0, 0.98500174f);
    EXPECT_FLOAT_EQ(delay.lowPass[1].a2, 0.17626633f);
    // Stage rates stay where the drive design left them.
    EXPECT_EQ(rack->getAmp(0).stageRate, 44100.0f);
    EXPECT_EQ(rack->getAmp(0).lowPass.b0, MAmpStage().lowPass.b0);
}

// Huge input overflows a unit's state at the ends of its settings' ranges (delay feedback 1, the largest
// reverb room, full drive): a unit whose state is no longer finite clears it and plays on, instead of
// keeping infinities or NaN for good.
TEST(EffectsRack, AUnitWhoseStateOverflowsClearsItAndPlaysOn)
{
    // Each entry holds a pointer to the enable flag of one unit, so one loop can switch on each
    // unit alone.
    const struct
    {
        const char* unit;
        std::int32_t MInstrumentParams::*enable;
    } units[] = {
        {"distortion", &MInstrumentParams::distortionEnabled},
        {"cabinet", &MInstrumentParams::cabinetEnabled},
        {"delay", &MInstrumentParams::delayEnabled},
        {"chorus", &MInstrumentParams::chorusEnabled},
        {"reverb", &MInstrumentParams::reverbEnabled},
    };
    const float huge = std::numeric_limits<float>::max();
    for (const auto& u : units)
    {
        SCOPED_TRACE(u.unit);
        auto rack = std::make_unique<MEffectsRack>();
        rack->prepare(48000.0);
        auto p = quietParams();
        // Every unit's settings are pushed to the ends of their ranges, so any enabled unit can
        // overflow.
        p.distortionDrive = p.distortionGain = p.distortionMix = 1.0f;
        p.delayFeedback = p.delayMix = 1.0f;
        p.chorusMod = p.chorusMix = 1.0f;
        p.reverbSize = p.reverbMix = 1.0f;
        p.*u.enable = 1;
        rack->setParameters(p);
        // 2000 samples alternating between ±FLT_MAX.
        for (int i = 0; i < 2000; ++i)
        {
            float l = i % 2 == 0 ? huge : -huge;
            float r = l;
            rack->process(l, r);
        }
        // Long enough for every delay line and convolution partition to have passed once.
        const Signal in(60000);
        bool finite = true;
        for (std::size_t i = 0; i < in.left.size(); ++i)
        {
            float l = in.left[i], r = in.right[i];
            rack->process(l, r);
            // Only the last 1000 samples must be finite, which leaves the earlier ones time to
            // recover.
            if (i >= in.left.size() - 1000)
                finite = finite && std::isfinite(l) && std::isfinite(r);
        }
        EXPECT_TRUE(finite);
        // Amp stage 0's filter state must be finite for every unit enabled, not only for
        // distortion.
        const MAmpStage& amp = rack->getAmp(0);
        EXPECT_TRUE(std::isfinite(amp.x1) && std::isfinite(amp.x2) && std::isfinite(amp.y1) &&
                    std::isfinite(amp.y2));
    }
}

TEST(EffectsRack, ProcessAndSetParametersDoNotAllocate)
{
    auto rack = std::make_unique<MEffectsRack>();
    rack->prepare(48000.0);
    auto p = quietParams();
    p.distortionEnabled = p.cabinetEnabled = p.delayEnabled = p.chorusEnabled = p.reverbEnabled = 1;
    rack->setParameters(p);
    const Signal in(5000);
    // Counts allocations from here on, so prepare and the first setParameters are not included.
    test_support::ScopedAllocationCounter counter;
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        if (i % 500 == 0)
        {
            // change runs from 0 to 9. It steps the left sync index and the drive, toggles the
            // reverb flag with a 0.2 send, and raises the tempo from 100 to 145 bpm.
            const auto change = static_cast<int>(i / 500);
            p.delaySyncLeft = change % 14;
            p.distortionDrive = 0.1f * static_cast<float>(change);
            p.reverbEnabled = change % 2;
            p.reverbSend = 0.2f;
            rack->setTempo(100.0f + 5.0f * static_cast<float>(change), 4);
            rack->setParameters(p);
        }
        float l = in.left[i], r = in.right[i];
        rack->process(l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
