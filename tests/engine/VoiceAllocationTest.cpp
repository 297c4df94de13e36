#include "PlayingFixture.h"

#include "engine/EngineMaths.h"
#include "platform/RandomGenerator.h"

using namespace playing_test;

namespace
{
class AllocationTest : public PlayingFixture
{
protected:
    AllocationTest() : PlayingFixture(4) {}

    void SetUp() override
    {
        group = addGroup();
        zone = addZone(group, constantSamples(200000), [](MZoneParams& z) { z.release = 50.0f; });
    }

    // The voices sounding a note (active, not releasing).
    int sounding(int note)
    {
        int count = 0;
        for (int i = 0; i < engine->getNumVoices(); ++i)
        {
            const MVoice* v = engine->getVoice(i);
            count += v->isActive() && !v->isReleasing() && v->getNote() == note ? 1 : 0;
        }
        return count;
    }

    void noteOn(int note, int velocity = 100, int channel = 0)
    {
        midi(static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
             static_cast<std::uint8_t>(velocity));
        render(1);
        fakeNowMs += 1.0;
    }

    void noteOff(int note, int channel = 0)
    {
        midi(static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 0);
        render(1);
        fakeNowMs += 1.0;
    }

    MGroup* group = nullptr;
    MZone* zone = nullptr;
};
} // namespace

// Poly with every voice busy steals the voice with the earliest start; the stolen note fades at the
// fast-release rate and the new note starts when it has faded.
TEST_F(AllocationTest, PolyStealsTheOldestVoiceAndStartsTheNoteAfterItsFade)
{
    for (int note = 60; note < 64; ++note)
        noteOn(note);
    EXPECT_EQ(activeVoices(), 4);
    noteOn(64);
    const MVoice* stolen = engine->getVoice(0);
    EXPECT_TRUE(stolen->isReleasing());
    EXPECT_TRUE(stolen->isQueuedFor(64, 0));
    EXPECT_EQ(stolen->getNote(), 60);

    // The fade follows level += (-0.5873016 - level) x 0.02242 from 1 (one step already rendered).
    int steps = 0;
    for (float level = 1.0f; level > 0.0f; ++steps)
        level += (-0.5873016f - level) * 0.02242f;
    render(steps - 2);
    EXPECT_EQ(stolen->getNote(), 60);
    render(1);
    EXPECT_EQ(stolen->getNote(), 64);
    EXPECT_FALSE(stolen->isReleasing());
    EXPECT_EQ(sounding(64), 1);

    // The next steal takes voice 1 (the oldest start now); a steal of a voice that already waits for
    // a note starts that note at once.
    noteOn(65);
    MVoice* voice = engine->getVoice(1);
    EXPECT_TRUE(voice->isQueuedFor(65, 0));
    voice->steal();
    EXPECT_FALSE(voice->isQueued());
    EXPECT_TRUE(voice->isActive());
    EXPECT_EQ(voice->getNote(), 65);
}

TEST_F(AllocationTest, MonoKeepsOneSoundingNoteAndLegatoRepitchesIt)
{
    engine->params.voiceMode = 1;
    noteOn(60);
    noteOn(64);
    EXPECT_EQ(sounding(60), 0);
    EXPECT_EQ(sounding(64), 1);
    EXPECT_TRUE(engine->getVoice(0)->isReleasing()); // the previous note fades

    engine->stopAllVoices();
    engine->params.voiceMode = 2;
    engine->params.glideTime = 100.0f;
    noteOn(60);
    render(4500); // the glide from the last note
    MVoice* voice = engine->getVoice(0);
    const double rateAt60 = voice->getRate();
    noteOn(67);
    EXPECT_EQ(activeVoices(), 1);
    EXPECT_EQ(voice->getNote(), 67);
    // The glide covers 4410 samples: partway after 2000, at the target after 4410.
    render(2000);
    EXPECT_GT(voice->getRate(), rateAt60 * 1.1);
    EXPECT_LT(voice->getRate(), rateAt60 * semitonesToRatio(7.0f) * 0.99);
    render(2500);
    EXPECT_FLOAT_EQ(static_cast<float>(voice->getRate()),
                    static_cast<float>(rateAt60) * semitonesToRatio(7.0f));
}

// A fresh note in mono mode glides from the last note over the glide time; poly never glides.
TEST_F(AllocationTest, FreshNotesGlideFromTheLastNoteOnlyOutsidePoly)
{
    for (const int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        engine->stopAllVoices();
        engine->params.voiceMode = mode;
        engine->params.glideTime = 100.0f;
        noteOn(48);
        noteOn(60);
        const MVoice* voice = engine->getVoice(1);
        EXPECT_EQ(voice->getNote(), 60);
        if (mode == 0)
            EXPECT_EQ(voice->getGlideRatio(), 1.0f);
        else
            EXPECT_NEAR(voice->getGlideRatio(), semitonesToRatio(-12.0f) + 1.0f / 4410.0f * 0.5f, 0.001f);
        render(4410);
        EXPECT_EQ(voice->getGlideRatio(), 1.0f);
    }
}

TEST_F(AllocationTest, ExclusiveGroupChokesTheSameIdOnly)
{
    zone->params.exclusiveGroup = 1;
    addZone(group, constantSamples(200000),
            [](MZoneParams& z)
            {
                z.lowKey = z.highKey = 70;
                z.exclusiveGroup = 2;
            });
    zone->params.highKey = 69;
    group->rebuildZoneMap();
    noteOn(60);
    noteOn(70);
    EXPECT_EQ(sounding(60), 1);
    noteOn(61); // same exclusive group as note 60
    EXPECT_EQ(sounding(60), 0);
    EXPECT_EQ(sounding(61), 1);
    EXPECT_EQ(sounding(70), 1);
    noteOn(61); // the same note chokes itself too
    EXPECT_EQ(sounding(61), 1);
    EXPECT_EQ(activeVoices(), 4);
}

TEST_F(AllocationTest, SustainPedalHoldsAndOneShotsIgnoreNoteOff)
{
    noteOn(60);
    midi(0xB0, 64, 64);
    noteOff(60);
    EXPECT_EQ(sounding(60), 1);
    EXPECT_TRUE(engine->getVoice(0)->isHeld());
    midi(0xB0, 64, 63);
    render(1);
    EXPECT_EQ(sounding(60), 0);

    engine->stopAllVoices();
    zone->params.loopMode = 1;
    noteOn(62);
    noteOff(62);
    EXPECT_EQ(sounding(62), 1);

    // A note-on with velocity 0 releases like a note-off.
    zone->params.loopMode = 0;
    noteOn(63);
    noteOn(63, 0);
    EXPECT_EQ(sounding(63), 0);
}

// Voices of a channel-switched group carry the channel + 1; a note-off releases voices of its own tag
// and untagged ones.
TEST_F(AllocationTest, NoteOffHonoursChannelTags)
{
    MGroup* channelGroup = addGroup("ch3");
    channelGroup->params.switchType = 1;
    channelGroup->params.switchChannel = 3;
    addZone(channelGroup, constantSamples(200000), [](MZoneParams& z) { z.lowKey = z.highKey = 50; });
    zone->params.highKey = 49;
    group->rebuildZoneMap();
    noteOn(50, 100, 3);
    noteOn(40, 100, 3);
    EXPECT_EQ(engine->getVoice(0)->getChannelTag(), 4);
    EXPECT_EQ(engine->getVoice(1)->getChannelTag(), 0);
    noteOff(50, 4); // tag 5: leaves tag 4 (and switches the group off)
    EXPECT_EQ(sounding(50), 1);
    noteOff(40, 4); // tag 5 releases untagged voices
    EXPECT_EQ(sounding(40), 0);
    noteOff(50, 3);
    EXPECT_EQ(sounding(50), 0);
}

// A note-off cancels a stolen voice's queued note of the same note.
TEST_F(AllocationTest, NoteOffCancelsAQueuedNote)
{
    for (int note = 60; note < 65; ++note)
        noteOn(note);
    EXPECT_TRUE(engine->getVoice(0)->isQueuedFor(64, 0));
    noteOff(64);
    EXPECT_FALSE(engine->getVoice(0)->isQueued());
    // Without a queued note the fade goes on at the zone's own release rate, and nothing follows.
    render(5000);
    EXPECT_FALSE(engine->getVoice(0)->isActive());
    EXPECT_EQ(engine->getVoice(0)->getNote(), 60);
}

TEST_F(AllocationTest, ReleaseTriggerVelocityFadesWithTheTimeHeld)
{
    MGroup* triggers = addGroup("release");
    triggers->params.releaseTrigger = 1;
    MZone* triggerZone = addZone(triggers, constantSamples(200000));
    (void)triggerZone;
    const struct
    {
        float fadeMs;
        double heldMs;
        int velocity;
        int expected;
    } cases[] = {
        {500.0f, 250.0, 100, 50},
        {500.0f, 600.0, 100, 0},
        {0.0f, 250.0, 100, 100},
        {300.0f, 100.0, 100, 66}, // (1 - 1/3) x 100 = 66.67, cut to 66
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        engine->stopAllVoices();
        triggers->params.releaseTriggerFadeTime = c.fadeMs;
        noteOn(60, c.velocity);
        EXPECT_EQ(activeVoices(), 1); // the trigger group plays nothing at note-on
        fakeNowMs += c.heldMs - 1.0;
        noteOff(60);
        EXPECT_EQ(activeVoices(), 2);
        const MVoice* trigger = engine->getVoice(1);
        EXPECT_EQ(trigger->getVelocityGain(), dbToGain(-48.0f + velocityCurveValue(0, c.expected) * 48.0f));
        noteOff(60); // release-trigger voices ignore note-offs
        EXPECT_FALSE(trigger->isReleasing());
    }

    // A note-on with velocity 0 fires the triggers like a note-off.
    engine->stopAllVoices();
    triggers->params.releaseTriggerFadeTime = 0.0f;
    noteOn(61, 90);
    noteOn(61, 0);
    EXPECT_EQ(activeVoices(), 2);
    EXPECT_EQ(engine->getVoice(1)->getVelocityGain(), dbToGain(-48.0f + velocityCurveValue(0, 90) * 48.0f));

    // With the pedal down a note-off triggers nothing, then or later.
    engine->stopAllVoices();
    midi(0xB0, 64, 127);
    noteOn(60);
    noteOff(60);
    midi(0xB0, 64, 0);
    render(1);
    EXPECT_EQ(activeVoices(), 1);
}

TEST_F(AllocationTest, FixedVelocityStartsZonesChosenByThePlayedVelocity)
{
    zone->params.highVelocity = 63;
    MZone* loud = addZone(group, constantSamples(200000), [](MZoneParams& z) { z.lowVelocity = 64; });
    (void)loud;
    group->rebuildZoneMap();
    engine->params.fixedVelocity = 100;
    noteOn(60, 20);
    const MVoice* voice = engine->getVoice(0);
    EXPECT_EQ(voice->getZone(), zone);
    EXPECT_EQ(voice->getVelocityGain(), dbToGain(-48.0f + velocityCurveValue(0, 100) * 48.0f));
}

TEST_F(AllocationTest, RoundRobinAndRandomRobinWithAFixedSeed)
{
    MZone* second = addZone(group, constantSamples(200000));
    MZone* third = addZone(group, constantSamples(200000));
    const std::vector<MZone*> zones = {zone, second, third};
    const auto playedZones = [&](int count)
    {
        std::vector<int> picked;
        for (int i = 0; i < count; ++i)
        {
            engine->stopAllVoices();
            noteOn(60);
            const auto it = std::find(zones.begin(), zones.end(), engine->getVoice(0)->getZone());
            picked.push_back(static_cast<int>(it - zones.begin()));
        }
        return picked;
    };

    group->params.zonePickMode = 1;
    group->lastPick = 0;
    EXPECT_EQ(playedZones(5), (std::vector<int>{1, 2, 0, 1, 2}));

    group->params.zonePickMode = 2;
    platform::seedRandom(1);
    group->lastPick = 0;
    const std::vector<int> randomRobin = playedZones(12);
    EXPECT_NE(randomRobin[0], 0);
    for (std::size_t i = 1; i < randomRobin.size(); ++i)
        EXPECT_NE(randomRobin[i], randomRobin[i - 1]);
    platform::seedRandom(1);
    group->lastPick = 0;
    EXPECT_EQ(playedZones(12), randomRobin);

    // Stack mode starts every zone of the cell.
    group->params.zonePickMode = 0;
    engine->stopAllVoices();
    noteOn(60);
    EXPECT_EQ(activeVoices(), 3);
}

// With modulation source 3 the played velocity sets the LFO depth through the velocity curve.
TEST_F(AllocationTest, VelocitySetsTheLfoDepthWithModSource3)
{
    engine->params.modSource = 3;
    engine->params.velocityCurve = 2;
    noteOn(60, 127);
    EXPECT_EQ(engine->params.lfoDepth, velocityCurveValue(2, 127));
    noteOn(30, 0); // a note-on with velocity 0 is a release
    EXPECT_EQ(engine->params.lfoDepth, velocityCurveValue(2, 127));
}

// Controllers 120 and 123 fast-release every voice; panic and reset release them from other threads.
TEST_F(AllocationTest, AllSoundAndAllNotesOffFastRelease)
{
    for (const int controller : {120, 123})
    {
        SCOPED_TRACE(controller);
        engine->stopAllVoices();
        noteOn(60);
        noteOn(64);
        midi(0xB0, static_cast<std::uint8_t>(controller), 0);
        render(1);
        EXPECT_EQ(sounding(60) + sounding(64), 0);
        render(60); // the fast fade is over long before the zone's 50 ms release
        EXPECT_EQ(activeVoices(), 0);
    }
    noteOn(60);
    engine->releaseVoices(false, false);
    render(60);
    EXPECT_EQ(activeVoices(), 1); // a plain release takes the zone's time
}
