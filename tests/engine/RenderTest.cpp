#include "PlayingFixture.h"
#include "StreamingFixture.h"

#include "engine/EngineMaths.h"
#include "engine/MDSVoice.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace playing_test;

namespace
{
class RenderTest : public PlayingFixture
{
protected:
    void SetUp() override
    {
        group = addGroup();
        zone = addZone(group, constantSamples(100000));
    }

    MGroup* group = nullptr;
    MZone* zone = nullptr;
};
} // namespace

// Aux pairs carry their groups' voices with master gain and pan, but without filter or effects.
TEST_F(RenderTest, GroupsReachTheirAuxPairDryAndMainFiltered)
{
    engine->params.filterType = 1;
    engine->params.filterCutoff = 0.0f; // 20 Hz low-pass
    engine->params.pan = 0.5f;
    engine->updateParams();
    group->params.outputBus = 3;

    const struct
    {
        int channels;
        int bus;
        std::vector<int> silent;
    } cases[] = {
        {8, 3, {2, 3, 4, 5}},
        {7, 3, {2, 3, 4, 5, 6}}, // pair 3 is not complete: Main only
        {2, 3, {}},
        {32, 15, {2, 3, 28, 29}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channels);
        group->params.outputBus = c.bus;
        engine->stopAllVoices();
        midi(0x90, 60, 127);
        const Block block = render(64, c.channels);
        if (c.channels >= 2 * c.bus + 2)
        {
            EXPECT_EQ(block[2 * c.bus][10], 0.25f); // 0.5 x pan gain 0.5, unfiltered
            EXPECT_EQ(block[2 * c.bus + 1][10], 0.5f);
        }
        EXPECT_GT(block[0][10], 0.0f);
        EXPECT_LT(block[0][10], 0.1f); // Main: through the 20 Hz low-pass (0.25 unfiltered)
        for (const int silent : c.silent)
            EXPECT_EQ(firstNonZero(block[silent]), -1) << silent;
    }
}

TEST_F(RenderTest, LfoTargetsVolumeAndPan)
{
    // Target 2 with depth 0: the output gain is 0.5 whatever the volume.
    engine->params.lfoTarget = 2;
    engine->params.lfoDepth = 0.0f;
    engine->params.volume = -20.0f;
    engine->updateParams();
    midi(0x90, 60, 127);
    Block block = render(100);
    EXPECT_EQ(block[0][50], 0.25f);
    EXPECT_EQ(engine->getMasterGain(), 0.5f);

    // Depth 1: |lfo / 2 + 0.5| from 0 to 1 (a square LFO swings between both ends).
    engine->params.lfoDepth = 1.0f;
    engine->params.lfoShape = 3;
    engine->params.lfoRate = 100.0f;
    engine->updateParams();
    block = render(2000);
    const auto [low, high] = std::minmax_element(block[0].begin(), block[0].end());
    EXPECT_NEAR(*low, 0.0f, 1e-6f);
    EXPECT_NEAR(*high, 0.5f, 1e-6f);

    // Target 3 writes the settings' pan every sample.
    engine->params.lfoTarget = 3;
    engine->params.lfoShape = 1;
    engine->params.lfoRate = 5.0f;
    engine->params.volume = 0.0f;
    engine->updateParams();
    float minPan = 1.0f, maxPan = -1.0f;
    for (int i = 0; i < 100; ++i)
    {
        render(100);
        minPan = std::min(minPan, engine->params.pan);
        maxPan = std::max(maxPan, engine->params.pan);
        const float pan = engine->params.pan;
        EXPECT_EQ(engine->getPanLeft(), pan <= 0.0f ? 1.0f : std::fabs(1.0f - pan));
    }
    EXPECT_LT(minPan, -0.9f);
    EXPECT_GT(maxPan, 0.9f);
}

TEST_F(RenderTest, PitchLfoMovesTheRate)
{
    engine->params.lfoTarget = 1;
    engine->params.lfoDepth = 1.0f;
    engine->params.lfoShape = 3; // square: +-1 semitone
    engine->updateParams();
    midi(0x90, 60, 127);
    render(10);
    const double rate = engine->getVoice(0)->getRate();
    EXPECT_TRUE(std::fabs(rate - semitonesToRatio(1.0f)) < 1e-6 ||
                std::fabs(rate - semitonesToRatio(-1.0f)) < 1e-6)
        << rate;
}

TEST_F(RenderTest, SmoothingMovesBendAndGainByOneHundredthPerSample)
{
    engine->setPitchBend(1.0f); // 2 semitones: 1.1224620
    const float target = engine->getPitchRatioTarget();
    float expected = 1.0f;
    int steps = 0;
    while (engine->getPitchRatio() != target)
    {
        render(1);
        expected = std::fabs(expected - target) < 0.01f ? target : expected + 0.01f;
        ASSERT_EQ(engine->getPitchRatio(), expected);
        EXPECT_TRUE(engine->isPitchSmoothing());
        ++steps;
    }
    EXPECT_EQ(steps, 13);
    render(1);
    EXPECT_FALSE(engine->isPitchSmoothing());

    // The voices follow the smoothed ratio.
    midi(0x90, 60, 127);
    render(1);
    EXPECT_FLOAT_EQ(static_cast<float>(engine->getVoice(0)->getRate()), target);

    midi(0xB0, 7, 0); // -60 dB: 1 -> 0.001 in steps of 0.01
    render(1);
    EXPECT_FLOAT_EQ(engine->getMasterGain(), 0.99f);
    render(98);
    EXPECT_NEAR(engine->getMasterGain(), 0.01f, 1e-5f);
    render(1);
    EXPECT_EQ(engine->getMasterGain(), engine->getMasterGainTarget());
}

TEST_F(RenderTest, ClippingOnEveryPairOnlyWhenAsked)
{
    zone->params.volume = 12.0f; // 0.5 x 3.98
    group->updateZones();
    group->params.outputBus = 1;
    for (const int clip : {0, 1})
    {
        SCOPED_TRACE(clip);
        engine->params.outputClip = clip;
        engine->stopAllVoices();
        midi(0x90, 60, 127);
        const Block block = render(8, 4);
        for (const int channel : {0, 1, 2, 3})
        {
            if (clip != 0)
                EXPECT_EQ(block[channel][4], 1.0f);
            else
                EXPECT_GT(block[channel][4], 1.9f);
        }
    }
}

// A voice that turns out not a number is silenced on Main before the filter history or the effects
// could keep it, and on every other pair before it reaches the host, clipped or not.
TEST_F(RenderTest, NonFiniteSamplesBecomeSilenceOnEveryPair)
{
    zone->params.volume = std::numeric_limits<float>::quiet_NaN();
    group->params.outputBus = 1;
    group->updateZones();
    engine->params.filterType = 1;
    engine->params.filterCutoff = 0.5f;
    engine->updateParams();
    Block block;
    for (const int clip : {0, 1})
    {
        SCOPED_TRACE(clip);
        engine->params.outputClip = clip;
        engine->stopAllVoices();
        midi(0x90, 60, 127);
        block = render(16, 4);
        for (int channel = 0; channel < 4; ++channel)
            for (const float sample : block[channel])
                EXPECT_EQ(sample, 0.0f) << "channel " << channel;
    }

    zone->params.volume = 0.0f;
    group->updateZones();
    engine->stopAllVoices();
    midi(0x90, 60, 127);
    block = render(64);
    EXPECT_TRUE(std::isfinite(block[0][63]));
    EXPECT_GT(block[0][63], 0.0f);
}

// Whatever rate a host prepares the engine for, with the filter and every effect on, notes play and
// the output stays finite (at the lowest rates the framework reverb's shortest all-pass would hold no
// sample, and at 0 the filter designs divide by zero); back at a usual rate, nothing the odd one left
// behind (a filter or sweep that is not a number) silences the engine.
TEST_F(RenderTest, EveryHostSampleRatePlaysSafely)
{
    MInstrumentParams& p = engine->params;
    p.filterType = 1;
    p.filterCutoff = 0.7f;
    p.distortionEnabled = p.cabinetEnabled = p.delayEnabled = p.chorusEnabled = p.reverbEnabled = 1;
    p.delayFeedback = 0.9f;
    p.reverbSize = 1.0f;
    const auto play = [this](float rate, int blocks)
    {
        engine->stopAllVoices();
        engine->setSampleRate(rate);
        engine->updateParams();
        midi(0x90, 60, 127);
        Block block;
        for (int b = 0; b < blocks; ++b)
        {
            block = render(256, 4);
            for (int channel = 0; channel < 4; ++channel)
                for (const float sample : block[channel])
                    EXPECT_TRUE(std::isfinite(sample)) << "block " << b << ", channel " << channel;
        }
        return block;
    };
    for (const float rate : {0.0f, 1.0f, 150.0f, 8000.0f, 384000.0f})
    {
        SCOPED_TRACE(rate);
        play(rate, 8);
        EXPECT_NE(play(44100.0f, 16)[0][255], 0.0f);
    }
}

// The audio thread allocates nothing while notes, controllers, bends, group switches, stealing,
// release triggers and controller resets are processed.
TEST_F(RenderTest, RenderAllocatesNothing)
{
    MGroup* keyA = addGroup("A", false);
    keyA->params.switchType = 2;
    keyA->params.switchNote = 24;
    addZone(keyA, constantSamples(100000));
    MGroup* keyB = addGroup("B", false);
    keyB->params.switchType = 2;
    keyB->params.switchNote = 25;
    keyB->params.releaseTrigger = 1;
    addZone(keyB, sineSamples(100000, 77.0));
    engine->params.lfoTarget = 1;
    engine->params.lfoDepth = 0.3f;
    engine->params.filterType = 1;
    engine->updateParams();

    std::vector<float> buffers(std::size_t{8} * 256);
    float* outputs[8];
    for (std::size_t c = 0; c < 8; ++c)
        outputs[c] = buffers.data() + 256 * c;
    keyA->params.outputBus = 2;
    engine->render(outputs, 8, 256);

    test_support::ScopedAllocationCounter counter;
    for (int block = 0; block < 40; ++block)
    {
        const auto b = static_cast<std::uint8_t>(block);
        midi(0x90, static_cast<std::uint8_t>(24 + (block % 2)), 100, 3);
        midi(0x90, static_cast<std::uint8_t>(40 + block), 100, 10);
        midi(0x80, static_cast<std::uint8_t>(40 + block - 3), 0, 20);
        midi(0xB0, 7, static_cast<std::uint8_t>(100 + block % 20), 30);
        midi(0xB0, 10, b, 31);
        midi(0xB0, static_cast<std::uint8_t>(72 + block % 5), 64, 40);
        midi(0xB0, 64, block % 3 == 0 ? 0 : 127, 50);
        midi(0xE0, b, b, 60);
        midi(0xA0, 60, b, 70);
        midi(0xC0, b, 0, 80);
        if (block % 10 == 0)
            midi(0xB0, 121, 0, 90);
        if (block % 13 == 0)
            midi(0xB0, 120, 0, 100);
        engine->setPitchBend(static_cast<float>(block % 5) / 5.0f);
        engine->render(outputs, 8, 256);
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_GT(delegate.activeGroupChanges, 0);
}

// A fresh streaming note that finds its voice held by a refill stays queued and starts at a later
// sample once the refill has let go; meanwhile the audio thread does not wait.
TEST(StreamingVoice, FreshNoteWaitsForARunningRefillWithoutBlocking)
{
    test_support::TempFolder folder("streaming-voice");
    const auto owner = streaming_test::makeEngineWithConstantZone(1024, 2, folder);
    MInstrument& engine = *owner;

    auto* voice = dynamic_cast<MDSVoice*>(engine.getVoice(0));
    ASSERT_NE(voice, nullptr);
    std::vector<float> left(16), right(16);
    float* outputs[2] = {left.data(), right.data()};
    {
        std::lock_guard<std::mutex> refill(voice->getVoiceMutex());
        engine.queueMidiMessage(0x90, 60, 127, 0);
        engine.render(outputs, 2, 16);
        EXPECT_FALSE(voice->isActive());
        EXPECT_TRUE(voice->isQueuedFor(60, 0));
        EXPECT_EQ(firstNonZero(left), -1);
    }
    // Zones about to go take the waiting note with them.
    engine.stopAllVoices();
    EXPECT_FALSE(voice->isQueued());
    engine.render(outputs, 2, 16);
    EXPECT_FALSE(voice->isActive());

    engine.queueMidiMessage(0x90, 60, 127, 0);
    {
        std::lock_guard<std::mutex> refill(voice->getVoiceMutex());
        engine.render(outputs, 2, 16);
    }
    engine.render(outputs, 2, 16);
    EXPECT_TRUE(voice->isActive());
    EXPECT_EQ(firstNonZero(left), 0);
    EXPECT_EQ(voice->getCurrentHalf(), -1); // still in the head
    // The note's first request fills both halves, from the frame after the head on.
    ASSERT_TRUE(streaming_test::waitForRefills(engine));
    EXPECT_EQ(voice->getNextFilePosition(), 3u * 1024u);
    EXPECT_EQ(left[5], 0.5f);
}

// The editor and the host's other threads queue events, bend, switch groups, change settings and
// release voices while the audio thread renders (run under the thread sanitizer as well).
TEST_F(RenderTest, OtherThreadsQueueSwitchAndReleaseWhileRendering)
{
    MGroup* second = addGroup("second", false);
    addZone(second, sineSamples(100000, 90.0));
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<float> buffers(std::size_t{4} * 64);
            float* outputs[4] = {buffers.data(), buffers.data() + 64, buffers.data() + 128,
                                 buffers.data() + 192};
            for (int block = 0; block < 400; ++block)
            {
                midi(0x90, static_cast<std::uint8_t>(40 + block % 30), 100, block % 64);
                midi(0x80, static_cast<std::uint8_t>(40 + (block + 20) % 30), 0, 32);
                engine->render(outputs, 4, 64);
            }
            done = true;
        });
    for (int i = 0; !done; ++i)
    {
        midi(0x90, static_cast<std::uint8_t>(70 + i % 10), 90, -1);
        midi(0xB0, static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 10), static_cast<std::uint8_t>(i % 128), -1);
        engine->setPitchBend(static_cast<float>(i % 7) / 7.0f);
        if (i % 2 == 0)
            engine->activateGroup(second);
        else
            engine->deactivateGroup(second);
        relaxedStore(engine->params.volume, -static_cast<float>(i % 12));
        engine->updateParams();
        EXPECT_LE(engine->getControllerValue(10), 127);
        if (i % 50 == 0)
            engine->releaseVoices(false, true);
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_GT(delegate.activeGroupChanges, 0);
}

// With B frames per block a note plays the head, then half 0 (no request on entering it), then
// half 1, asking for half 0 to be refilled.
TEST(StreamingVoice, HeadThenHalvesRequestTheHalfJustLeft)
{
    test_support::TempFolder folder("streaming-voice");
    const auto owner = streaming_test::makeEngineWithConstantZone(256, 1, folder);
    MInstrument& engine = *owner;

    auto* voice = dynamic_cast<MDSVoice*>(engine.getVoice(0));
    ASSERT_NE(voice, nullptr);
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    engine.queueMidiMessage(0x90, 60, 127, 0);
    engine.render(outputs, 2, 255);
    EXPECT_EQ(voice->getCurrentHalf(), -1);
    EXPECT_EQ(voice->getRequestedHalf(), -1); // the first request asks for both halves
    EXPECT_EQ(left[254], 0.5f);
    engine.render(outputs, 2, 1);
    EXPECT_EQ(voice->getCurrentHalf(), 0);
    EXPECT_EQ(voice->getRequestedHalf(), -1);
    engine.render(outputs, 2, 256);
    EXPECT_EQ(voice->getCurrentHalf(), 1);
    EXPECT_EQ(voice->getRequestedHalf(), 0);
    EXPECT_TRUE(voice->isActive());
}

// Main runs through the effects rack sample by sample; the aux pair carries the same voices dry, so a
// rack of our own fed with the aux pair must give Main exactly.
TEST_F(RenderTest, MainRunsThroughTheEffectsRackAndAuxStaysDry)
{
    group->params.outputBus = 1;
    engine->params.outputClip = 0;
    engine->params.delayEnabled = 1;
    engine->params.delayTime = 0.001f;
    engine->params.chorusEnabled = 1;
    engine->params.distortionEnabled = 1;
    engine->updateParams();

    MEffectsRack reference;
    reference.prepare(44100.0);
    reference.setTempo(120.0f, 4);
    MInstrumentParams settings = engine->params;
    reference.setParameters(settings);

    midi(0x90, 60, 127);
    const Block block = render(512, 4);
    int differing = 0;
    for (int i = 0; i < 512; ++i)
    {
        float l = block[2][static_cast<std::size_t>(i)];
        float r = block[3][static_cast<std::size_t>(i)];
        differing += (l != block[0][static_cast<std::size_t>(i)]) ? 1 : 0;
        reference.process(l, r);
        ASSERT_EQ(block[0][static_cast<std::size_t>(i)], l) << i;
        ASSERT_EQ(block[1][static_cast<std::size_t>(i)], r) << i;
    }
    EXPECT_GT(differing, 400) << "the effects must change Main";
}
