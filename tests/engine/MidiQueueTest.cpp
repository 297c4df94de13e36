/*
 * Tests the engine's MIDI queue and controller handling through the shared playing fixture. Each
 * test queues messages with `midi`, or once with `queueMidiEvent` directly, then renders blocks
 * and reads the result back from output samples, controller values, settings, group records or
 * zone coefficients. Queued events act only when a render drains them, so every check follows a
 * render call. Several tests also pin down that an event's effect can wait until a later event or
 * block. The fixture's fake clock supplies the elapsed time that untimed offsets are derived from.
 */
#include "PlayingFixture.h"

#include "engine/EngineMaths.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>

using namespace playing_test;

namespace
{
class MidiQueueTest : public PlayingFixture
{
protected:
    void SetUp() override
    {
        // The group is active from the start, so a note-on sounds without any switching.
        group = addGroup();
        // The zone holds 4,000 frames at 16384 (half scale), so a sounding note is nonzero from
        // its first output sample; firstNonZero therefore gives the sample the note-on acted on.
        zone = addZone(group, constantSamples(4000));
    }

    MGroup* group = nullptr;
    MZone* zone = nullptr;
};

// One timing scenario: events are queued in list order, and expectedFirstSound is the index in
// both output channels where sound first appears.
struct TimingCase
{
    const char* name;
    std::vector<std::pair<std::int32_t, bool>> events; // offset, true for the note-on (else volume)
    int blockSize;
    int expectedFirstSound;
};
} // namespace

// The first sound of a note appears exactly at the sample its event acts on.
TEST_F(MidiQueueTest, EventsActAtTheirOffsetBehindEarlierEventsAndAtTheLastSample)
{
    // Taken together, the expectations say an event acts at the later of its own offset and the
    // previous event's sample, capped at the block's last sample. For example, offset 1000 in a
    // 512-sample block gives 511, and a note at 7 after a controller at 3 still sounds at 7.
    const TimingCase cases[] = {
        {"at sample 0", {{0, true}}, 64, 0},
        {"inside the block", {{10, true}}, 64, 10},
        {"at the last sample", {{63, true}}, 64, 63},
        {"beyond the block acts at the last sample", {{1000, true}}, 512, 511},
        {"a negative offset counts as a very large one", {{-5, true}}, 64, 63},
        {"head of line: a note at 5 waits behind an event at 10", {{10, false}, {5, true}}, 64, 10},
        {"a later note after an earlier event", {{3, false}, {7, true}}, 64, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& [offset, isNote] : c.events)
        {
            // Controller 7 at 127 is the silent event; it still holds its place in the queue.
            if (isNote)
                midi(0x90, 60, 127, offset);
            else
                midi(0xB0, 7, 127, offset);
        }
        const Block block = render(c.blockSize);
        EXPECT_EQ(firstNonZero(block[0]), c.expectedFirstSound);
        EXPECT_EQ(firstNonZero(block[1]), c.expectedFirstSound);
        // Silences the note, and the short render that follows lets the stop act, so the next case
        // measures its onset on an otherwise silent block.
        engine->stopAllVoices();
        render(4);
    }
}

// An event queued with -1 takes the elapsed milliseconds since the last drain divided by the rate in
// Hz as its offset: 0 for any usual delay, 3 after 3 x 44,100 ms without a render.
TEST_F(MidiQueueTest, UntimedEventsTakeElapsedMillisecondsOverTheRate)
{
    // Worked: 44,099 ms / 44,100 = 0.99998, cut to 0; 132,301 ms / 44,100 = 3.00002, cut to 3.
    const struct
    {
        double delayMs;
        int expectedFirstSound;
    } cases[] = {{0.0, 0}, {250.0, 0}, {44099.0, 0}, {3.0 * 44100.0 + 1.0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delayMs);
        render(8); // drains, recording the clock
        // Advances only the fixture's fake clock, standing in for real time passing between the
        // drain and the queueing.
        fakeNowMs += c.delayMs;
        midi(0x90, 60, 127, -1);
        const Block block = render(16);
        EXPECT_EQ(firstNonZero(block[0]), c.expectedFirstSound);
        // No render follows here; the render(8) at the top of the next pass lets the stop act and
        // records the clock again.
        engine->stopAllVoices();
    }
}

// A zero-length render must not drain: no voice starts, and the next block plays the note from
// sample 0.
TEST_F(MidiQueueTest, ZeroSampleBlocksLeaveTheQueueForTheNextBlock)
{
    midi(0x90, 60, 127, 0);
    render(0);
    EXPECT_EQ(activeVoices(), 0);
    const Block block = render(8);
    EXPECT_EQ(firstNonZero(block[0]), 0);
}

// Hosts send data bytes above 127 and running-status bytes: data is masked to 7 bits, statuses
// below 0x80 are dropped.
TEST_F(MidiQueueTest, DataBytesAreMaskedAndStatusesBelow0x80Dropped)
{
    midi(0xB0, 0x80 | 7, 0xFF, 0); // controller 7, value 127
    midi(0x40, 1, 1, 0);           // dropped
    // A status below 0x80 passed straight to queueMidiEvent is dropped too, so controller 11 stays
    // 0.
    engine->queueMidiEvent(0x30, 0, 11, 5, 0);
    render(4);
    EXPECT_EQ(engine->getControllerValue(7), 127);
    EXPECT_EQ(engine->getControllerValue(1), 0);
    EXPECT_EQ(engine->getControllerValue(11), 0);

    midi(0x90, 0xFF, 0xFF, 0); // note 127 velocity 127: no out-of-bounds table access
    render(4);
    EXPECT_EQ(engine->getLastNote(), 127);
}

// The first render happens before counting starts, so only the queueing and draining below are
// measured. The 1,000 controller events, plus the events that resetControllers queues, are drained
// by two 64-sample renders.
TEST_F(MidiQueueTest, QueueingAndDrainingAllocateNothing)
{
    render(4);
    test_support::ScopedAllocationCounter counter;
    for (int i = 0; i < 1000; ++i)
        midi(0xB0, 20, static_cast<std::uint8_t>(i & 0x7F), i % 64);
    engine->resetControllers();
    float left[64], right[64];
    float* outputs[2] = {left, right};
    engine->render(outputs, 2, 64);
    engine->render(outputs, 2, 64);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST_F(MidiQueueTest, ControllerMapWritesTheSettingsAndGroups)
{
    struct Case
    {
        int controller;
        int value;
        std::function<void(MInstrument&, MGroup&)> check;
    };
    // Worked values: volume 0 → -60 dB, 127 → 0 dB; pan 96 → (96 - 64) / 64 = 0.5; expression 0 →
    // a gain of 10^-1.5; 127 / 63.5 = 2.0 for the envelope scales; bend-range data 0 → a range of
    // 2.
    const auto& p = engine->params;
    const Case cases[] = {
        {7, 0, [&](MInstrument&, MGroup&) { EXPECT_FLOAT_EQ(p.volume, -60.0f); }},
        {7, 127, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.volume, 0.0f); }},
        {8, 0, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.pan, -1.0f); }},
        {10, 96, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.pan, 0.5f); }},
        {11, 0,
         [&](MInstrument& e, MGroup&) { EXPECT_FLOAT_EQ(e.getMasterGainTarget(), std::pow(10.0f, -1.5f)); }},
        {74, 127, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.filterCutoff, 1.0f); }},
        {74, 64, [&](MInstrument&, MGroup&) { EXPECT_NEAR(p.filterCutoff, 0.0325f, 0.0001f); }},
        {74, 0, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.filterCutoff, 0.0f); }},
        {91, 127, [&](MInstrument&, MGroup&) { EXPECT_EQ(p.reverbSend, 1.0f); }},
        {72, 127,
         [&](MInstrument&, MGroup& g) { EXPECT_EQ(g.params.releaseScale, static_cast<float>(127 / 63.5)); }},
        {73, 0, [&](MInstrument&, MGroup& g) { EXPECT_EQ(g.params.attackScale, 0.0f); }},
        {75, 32,
         [&](MInstrument&, MGroup& g) { EXPECT_EQ(g.params.decayScale, static_cast<float>(32 / 63.5)); }},
        {76, 127, [&](MInstrument&, MGroup& g) { EXPECT_EQ(g.params.sustainScale, 2.0f); }},
        {6, 0, [&](MInstrument& e, MGroup&) { EXPECT_EQ(e.getPitchBendRange(), 2); }},
        {6, 12, [&](MInstrument& e, MGroup&) { EXPECT_EQ(e.getPitchBendRange(), 12); }},
        {5, 99, [&](MInstrument& e, MGroup&) { EXPECT_EQ(e.getControllerValue(5), 99); }},
    };
    // Created inactive, to show that controllers 72–76 also write groups that are not playing.
    MGroup* inactive = addGroup("inactive", false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "controller " << c.controller << " value " << c.value);
        const int changesBefore = delegate.parameterChanges;
        // Channel 4 (0xB3): the map acts on it exactly as on channel 1.
        midi(0xB3, static_cast<std::uint8_t>(c.controller), static_cast<std::uint8_t>(c.value));
        render(1);
        EXPECT_EQ(engine->getControllerValue(c.controller), c.value);
        c.check(*engine, *group);
        // The envelope-scale controllers call the delegate's parametersChanged exactly once per
        // message.
        if (c.controller >= 72 && c.controller <= 76)
        {
            c.check(*engine, *inactive); // every group, active or not
            EXPECT_EQ(delegate.parameterChanges, changesBefore + 1);
        }
    }
}

// The controller table heard: volume, pan and expression on the output; the envelope scales in the
// zones' coefficients; modulation wheel and key pressure on the LFO depth by modulation source.
TEST_F(MidiQueueTest, ControllerMapIsHeard)
{
    const struct
    {
        int controller;
        int value;
        float left;
        float right;
    } cases[] = {
        {7, 0, 0.5f * 0.001f, 0.5f * 0.001f},
        {7, 127, 0.5f, 0.5f},
        {10, 96, 0.25f, 0.5f},
        {10, 32, 0.5f, 0.25f},
        {10, 64, 0.5f, 0.5f},
        {11, 0, 0.5f * std::pow(10.0f, -1.5f), 0.5f * std::pow(10.0f, -1.5f)},
    };
    // The fixture zone is narrowed to key 60, and the key map is rebuilt because the range changed
    // after the zone joined the group. Note 61 then plays the new 400,000-frame zone, which lasts
    // through every case.
    zone->params.lowKey = zone->params.highKey = 60;
    group->rebuildZoneMap();
    addZone(group, constantSamples(400000), [](MZoneParams& z) { z.lowKey = z.highKey = 61; });
    midi(0x90, 61, 127);
    render(8);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "controller " << c.controller << " value " << c.value);
        midi(0xB0, static_cast<std::uint8_t>(c.controller), static_cast<std::uint8_t>(c.value));
        const Block block = render(400); // long enough for the gain smoothing
        EXPECT_NEAR(block[0].back(), c.left, 1e-5f);
        EXPECT_NEAR(block[1].back(), c.right, 1e-5f);
        // Only expression is put back after each case. Volume and pan depend on case order: each
        // later case of the same controller overwrites the earlier value, ending at 127 and 64.
        midi(0xB0, 11, 127);
    }

    engine->params.modSource = 1;
    midi(0xB0, 1, 127);
    // With source 1, the wheel alone sets the depth: 127 gives 1.0.
    midi(0xA0, 61, 0); // key pressure ignored with source 1
    render(1);
    EXPECT_EQ(engine->params.lfoDepth, 1.0f);
    engine->params.modSource = 2;
    midi(0xB0, 1, 0);
    // With source 2, key pressure sets the depth even for a key that is not sounding, and the
    // wheel at 0 does not override it: 64/127.
    midi(0xA0, 20, 64);
    render(1);
    EXPECT_EQ(engine->params.lfoDepth, 64.0f / 127.0f);

    const float release = zone->releaseCoef;
    zone->params.release = 100.0f;
    midi(0xB0, 72, 127);
    render(1);
    EXPECT_LT(zone->releaseCoef, release);
    // 100 ms × 2.0 × 44.1 samples per ms = 8,820 samples, so the coefficient is 1 - e^(-1/8820),
    // smaller than before.
    EXPECT_FLOAT_EQ(zone->releaseCoef,
                    1.0f - std::exp(-1.0f / (100.0f * static_cast<float>(127 / 63.5) * 44.1f)));
}

TEST_F(MidiQueueTest, ResetControllersQueues113EventsThatReachTheControllerMap)
{
    for (int c = 0; c < 128; ++c)
        midi(0xB0, static_cast<std::uint8_t>(c), 100);
    render(1);
    engine->resetControllers();
    render(1);
    // 128 - 15 kept controllers = 113 zeroed, which matches the count of events reset queues.
    const std::vector<int> kept = {6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121};
    int zeroed = 0;
    for (int c = 0; c < 128; ++c)
    {
        const bool keep = std::find(kept.begin(), kept.end(), c) != kept.end();
        EXPECT_EQ(engine->getControllerValue(c), keep ? 100 : 0) << c;
        zeroed += keep ? 0 : 1;
    }
    EXPECT_EQ(zeroed, 113);

    // Controller 121 queues the reset from the audio thread; it acts in the next block.
    midi(0xB0, 64, 100);
    midi(0xB0, 121, 0);
    render(4);
    // After this render, 121 has only queued the reset, so the pedal (64) is still down.
    EXPECT_TRUE(engine->isSustainPedalDown());
    render(1);
    EXPECT_FALSE(engine->isSustainPedalDown());
}

TEST_F(MidiQueueTest, PitchBendTargetsTheRatioOfTheBendRange)
{
    const struct
    {
        int range;
        int value;
        float expected;
    } cases[] = {
        {2, 8192, 1.0f},
        {2, 0, semitonesToRatio(-2.0f)},
        {12, 16383, pitchRatioTable[2400 + 1199]}, // 0.99988 x 12 semitones is 1199.85 cents, cut to 1199
        {48, 0, std::pow(2.0f, -48.0f / 12.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        midi(0xB0, 6, static_cast<std::uint8_t>(c.range));
        // Splits the 14-bit bend into its low and high 7-bit bytes; 8192 is the centre, giving a
        // ratio of 1.
        midi(0xE0, static_cast<std::uint8_t>(c.value & 0x7F), static_cast<std::uint8_t>(c.value >> 7));
        render(1);
        EXPECT_FLOAT_EQ(engine->getPitchRatioTarget(), c.expected);
        EXPECT_EQ(engine->getPitchBend(), 0.0f); // the wheel does not move the editor's bend value
    }
    midi(0xB0, 6, 2);
    render(1);
    // With the range back at 2, an editor bend of 0.5 targets 0.5 × 2 = 1 semitone.
    engine->setPitchBend(0.5f);
    EXPECT_EQ(engine->getPitchBend(), 0.5f);
    EXPECT_EQ(engine->getPitchRatioTarget(), semitonesToRatio(1.0f));
}

TEST_F(MidiQueueTest, ProgramChangeActsFromTheNextEvent)
{
    // Created inactive; switch type 4 ties it to program 5.
    MGroup* programmed = addGroup("program 5", false);
    programmed->params.switchType = 4;
    programmed->params.switchProgram = 5;
    midi(0xC0, 5, 0);
    render(1);
    EXPECT_EQ(engine->getProgramNumber(), 5);
    EXPECT_FALSE(engine->isGroupActive(programmed));
    // A clock byte serves only as the next event, after which the program switch takes effect.
    midi(0xF8, 0, 0);
    render(1);
    EXPECT_TRUE(engine->isGroupActive(programmed));
}
