// The render's fast paths (voices rendering runs of samples between events, frames read and
// interpolated inline) against the plain path (every voice sample by sample through its virtual
// renderNextSample), every output bit compared, over many random scenarios: voice counts and modes,
// loops, glide, LFO targets, velocity curves, envelopes, groups with their switching, pick modes and
// buses, notes, chords, pedal, bends and controllers, stealing, and blocks of random sizes.

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/VoiceFrameReadsWide.h"
#include "platform/EngineClock.h"
#include "platform/RandomGenerator.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The kinds of voice the fast paths render: in memory or streamed, 16-bit or float samples (each
// scenario mixes mono and stereo zones and every interpolation mode), streamed with halves from two
// frames up. Streaming voices have their refills served in step with the render, so that both paths
// play the same blocks.
struct VoiceKind
{
    const char* name;
    // Selects streamed voices, which get the stream buffer length below, over in-memory ones.
    bool streaming;
    bool sixteenBit;
    // Frames per stream half, copied into the engine's streamBufferLength.
    std::int32_t streamBufferLength;
};

constexpr VoiceKind voiceKinds[] = {
    {"in memory, 16-bit samples", false, true, 16384},
    {"in memory, float samples", false, false, 16384},
    {"streamed, 16-bit, halves of 4,096 frames", true, true, 4096},
    {"streamed, float, halves of 333 frames", true, false, 333},
    {"streamed, 16-bit, halves of 7 frames", true, true, 7},
    {"streamed, float, halves of 2 frames", true, false, 2},
};

// 24 scenarios × 6 kinds = 144 runs; the final check needs more than 108 of them to make sound.
constexpr int scenariosPerKind = 24;
constexpr int channelCount = 6; // Main and aux pairs 1 and 2
// The largest block a scenario draws; renderBits sizes every channel buffer to it.
constexpr int maxBlockSize = 300;

struct ZoneSpec
{
    int channels;
    int fileRate;
    int frames;
    // Copied whole over the zone's record after the WAV is opened, then prepareAfterLoad runs.
    MZoneParams record; // applied over the opened zone's record
};

struct GroupSpec
{
    MGroupParams record; // applied over the new group's record
    std::vector<ZoneSpec> zones;
};

struct EventSpec
{
    // Index of the block before whose render the event is queued.
    int block;
    // Always drawn in 0..size-1 of that block.
    std::int32_t offset;
    std::uint8_t status, data1, data2;
};

struct Scenario
{
    VoiceKind kind;
    // Only the fields buildEngine copies across have any effect.
    MInstrumentParams settings; // the fields set below, over a new engine's block
    std::vector<GroupSpec> groups;
    std::vector<int> blockSizes;
    std::vector<EventSpec> events;
    // Drives both the scenario's construction and platform::seedRandom before each render, so
    // plain and fast engines make the same random picks.
    std::uint32_t randomSeed;
};

// Deterministic random choices for one scenario.
class Dice
{
public:
    // A fixed seed gives the same sequence of draws, so each scenario can be rebuilt from its seed
    // alone.
    explicit Dice(std::uint32_t seed) : generator(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); }
    float between(float low, float high)
    {
        // Bounds are inclusive for int draws; for float draws the upper bound is excluded.
        return std::uniform_real_distribution<float>(low, high)(generator);
    }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(generator); }
    template <typename T> T oneOf(std::initializer_list<T> values)
    {
        // Repeated values weight the draw: {0, 1, 2, 2, 2} picks 2 three times in five. The
        // arguments are evaluated before the pick, so any embedded between() call always consumes
        // a draw.
        return *(values.begin() + between(0, static_cast<int>(values.size()) - 1));
    }

private:
    std::mt19937 generator;
};

ZoneSpec randomZone(Dice& dice)
{
    ZoneSpec zone{};
    zone.channels = dice.between(1, 2);
    zone.fileRate = dice.oneOf({22050, 44100, 48000, 96000});
    zone.frames = dice.between(300, 6000);
    MZoneParams& r = zone.record;
    const auto frames = static_cast<std::uint64_t>(zone.frames);
    r.rootKey = dice.between(48, 72);
    r.lowKey = dice.between(0, 60);
    r.highKey = dice.between(r.lowKey, 127);
    r.lowVelocity = dice.between(0, 40);
    r.highVelocity = dice.between(90, 127);
    r.loopMode = dice.oneOf({0, 1, 2, 2, 2});
    // In 30% of zones the start moves into the first quarter of the frames.
    r.start = dice.chance(0.3) ? static_cast<std::uint64_t>(dice.between(0, zone.frames / 4)) : 0;
    // In 30% of zones the end is trimmed by 1 to a quarter of the frames.
    r.end = dice.chance(0.3) ? frames - static_cast<std::uint64_t>(dice.between(1, zone.frames / 4)) : frames;
    r.loopStart = static_cast<std::uint64_t>(dice.between(0, zone.frames / 2));
    // The loop length is 1..frames/2 from a start of 0..frames/2, so loopEnd never exceeds frames:
    // with 300 frames, at most 150 + 150 = 300.
    r.loopEnd = r.loopStart + static_cast<std::uint64_t>(dice.between(1, zone.frames / 2));
    r.volume = dice.between(-12.0f, 3.0f);
    r.pan = dice.between(-1.0f, 1.0f);
    // Half the zones get a zero-time attack, and likewise below for decay and sustain.
    r.attack = dice.chance(0.5) ? 0.0f : dice.between(0.1f, 30.0f);
    r.decay = dice.chance(0.5) ? 0.0f : dice.between(0.1f, 50.0f);
    r.sustain = dice.chance(0.5) ? 0.0f : dice.between(-24.0f, 0.0f);
    r.release = dice.chance(0.2) ? 0.0f : dice.between(0.5f, 40.0f);
    r.tune = dice.between(-100.0f, 100.0f);
    r.fixedPitch = dice.chance(0.1) ? 1 : 0;
    r.ignoreVelocity = dice.chance(0.2) ? 1 : 0;
    // In 20% of zones an exclusive group of 1 or 2 is set, so notes can cut each other off.
    r.exclusiveGroup = dice.chance(0.2) ? dice.between(1, 2) : 0;
    return zone;
}

GroupSpec randomGroup(Dice& dice)
{
    GroupSpec group{};
    MGroupParams& g = group.record;
    // Switch type 0 is drawn three times in five.
    g.switchType = dice.oneOf({0, 0, 0, 2, 3});
    // Switch notes 24–30 fall inside the 24–96 range of the random notes, and controller 1 is
    // among the random controllers, so events can hit the switching fields.
    g.switchNote = dice.between(24, 30);
    g.switchController = 1;
    g.switchValueLow = 0;
    g.switchValueHigh = dice.between(40, 127);
    g.zonePickMode = dice.oneOf({0, 0, 1, 2});
    g.attackScale = g.decayScale = g.sustainScale = g.releaseScale = 1.0f;
    g.lowKey = 0;
    g.highKey = 127;
    g.lowVelocity = 0;
    g.highVelocity = 127;
    g.releaseTrigger = dice.chance(0.1) ? 1 : 0;
    g.releaseTriggerFadeTime = dice.chance(0.5) ? 0.0f : dice.between(10.0f, 500.0f);
    g.volume = dice.between(-6.0f, 0.0f);
    g.outputBus = dice.between(0, 2);
    g.pan = dice.between(-0.5f, 0.5f);
    // buildEngine sets this back to 0 and activates the group through the engine instead.
    g.active = 1;
    // Tune is 0 two times in three.
    g.tune = dice.oneOf({0.0f, 0.0f, dice.between(-2.0f, 2.0f)});
    const int zoneCount = dice.between(1, 3);
    for (int z = 0; z < zoneCount; ++z)
        group.zones.push_back(randomZone(dice));
    return group;
}

Scenario randomScenario(const VoiceKind& kind, std::uint32_t seed)
{
    Dice dice(seed);
    Scenario s{};
    s.kind = kind;
    s.randomSeed = seed;
    MInstrumentParams& p = s.settings;
    // Small voice counts make stealing likely once chords and sustained notes pile up.
    p.voiceCount = dice.between(1, 12);
    p.voiceMode = dice.oneOf({0, 0, 0, 1, 2});
    p.glideTime = dice.chance(0.5) ? 0.0f : dice.between(1.0f, 60.0f);
    p.interpolationMode = dice.oneOf({0, 1, 2, 2, 3});
    p.velocityCurve = dice.between(0, 2);
    p.velocityFloorDb = dice.between(-60, -20);
    p.velocityCeilingDb = dice.between(-6, 0);
    p.fixedVelocity = dice.chance(0.15) ? dice.between(1, 127) : 0;
    p.modSource = dice.between(0, 3);
    p.lfoTarget = dice.between(0, 3);
    p.lfoShape = dice.between(0, 4);
    p.lfoRate = dice.between(0.1f, 15.0f);
    p.lfoDepth = dice.chance(0.3) ? 0.0f : dice.between(0.0f, 1.0f);
    p.volume = dice.between(-12.0f, 0.0f);
    p.pan = dice.between(-0.5f, 0.5f);
    p.outputClip = dice.between(0, 1);

    const int groupCount = dice.between(1, 3);
    for (int g = 0; g < groupCount; ++g)
        s.groups.push_back(randomGroup(dice));

    const int blocks = dice.between(6, 16);
    // Notes that are on and not yet released, so note-offs always target a sounding key.
    std::vector<int> held;
    for (int b = 0; b < blocks; ++b)
    {
        // Sizes 1 and 2 stress block edges; 300 and random sizes up to 300 cover long runs.
        const int size = dice.oneOf({1, 2, 64, 128, maxBlockSize, dice.between(3, maxBlockSize)});
        s.blockSizes.push_back(size);
        const int eventCount = dice.oneOf({0, 0, 1, 2, 4, 7});
        for (int e = 0; e < eventCount; ++e)
        {
            EventSpec event{b, dice.between(0, size - 1), 0x90, 0, 0};
            const int what = dice.between(0, 99);
            // 45% of events are note-ons, and every event is a note-on while nothing is held.
            if (what < 45 || held.empty())
            {
                event.data1 = static_cast<std::uint8_t>(dice.between(24, 96));
                event.data2 = static_cast<std::uint8_t>(dice.between(1, 127));
                held.push_back(event.data1);
            }
            else if (what < 75)
            {
                const auto which =
                    static_cast<std::size_t>(dice.between(0, static_cast<int>(held.size()) - 1));
                event.status = dice.chance(0.5) ? 0x80 : 0x90; // note-off, or note-on at velocity 0
                event.data1 = static_cast<std::uint8_t>(held[which]);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            }
            else if (what < 90)
            {
                event.status = 0xB0;
                // The sustain pedal (64) appears twice, doubling its weight.
                event.data1 = dice.oneOf<std::uint8_t>({1, 7, 10, 11, 64, 64});
                event.data2 = static_cast<std::uint8_t>(dice.between(0, 127));
            }
            else if (what < 97)
            {
                // Pitch bend with random low and high 7-bit bytes.
                event.status = 0xE0;
                event.data1 = static_cast<std::uint8_t>(dice.between(0, 127));
                event.data2 = static_cast<std::uint8_t>(dice.between(0, 127));
            }
            else
            {
                event.status = 0xB0;
                // Controllers 120 and 123; afterwards no note is counted as held.
                event.data1 = dice.oneOf<std::uint8_t>({120, 123});
                held.clear();
            }
            s.events.push_back(event);
        }
    }
    return s;
}

// Used in SCOPED_TRACE, so a failure names the kind, the seed and the main settings.
std::string describe(const Scenario& s)
{
    const MInstrumentParams& p = s.settings;
    std::ostringstream text;
    text << s.kind.name << ", seed " << s.randomSeed << ": " << p.voiceCount << " voices, mode "
         << p.voiceMode << ", glide " << p.glideTime << " ms, interpolation " << p.interpolationMode
         << ", LFO target " << p.lfoTarget << " depth " << p.lfoDepth << ", " << s.groups.size()
         << " groups, " << s.blockSizes.size() << " blocks, " << s.events.size() << " events";
    return text.str();
}

// Interleaved 16-bit frames: a sine per channel with a little deterministic noise.
std::vector<std::int32_t> zoneSamples(const ZoneSpec& zone, std::uint32_t seed)
{
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(zone.frames * zone.channels));
    for (int i = 0; i < zone.frames; ++i)
        for (int c = 0; c < zone.channels; ++c)
        {
            // An unsigned linear congruential step; it wraps modulo 2^32.
            seed = seed * 1664525u + 1013904223u;
            // Periods of 37.3 frames for channel 0 and 48.3 for channel 1, so the stereo channels
            // differ.
            const double sine = std::sin(2.0 * M_PI * i / (37.3 + 11.0 * c));
            // Adds noise in -1000..1000, keeping peaks near ±13,000, inside the 16-bit range.
            values.push_back(static_cast<std::int32_t>(12000.0 * sine) +
                             static_cast<std::int32_t>((seed >> 20) % 2001u) - 1000);
        }
    return values;
}

// An engine holding the scenario's instrument, built the same way each time.
std::unique_ptr<MInstrument> buildEngine(const Scenario& s,
                                         const std::vector<std::vector<std::string>>& paths)
{
    const MInstrumentParams& p = s.settings;
    auto engine = std::make_unique<MInstrument>();
    MInstrumentParams& e = engine->params;
    // Stream settings and voice count are set before buildVoices, which builds the voices from
    // them.
    e.streamingEnabled = s.kind.streaming ? 1 : 0;
    e.stream16Bit = s.kind.sixteenBit ? 1 : 0;
    e.streamBufferLength = s.kind.streamBufferLength;
    e.voiceCount = p.voiceCount;
    engine->buildVoices();
    engine->setSampleRate(44100.0f);
    engine->clear();
    e.voiceMode = p.voiceMode;
    e.glideTime = p.glideTime;
    e.interpolationMode = p.interpolationMode;
    e.velocityCurve = p.velocityCurve;
    e.velocityFloorDb = p.velocityFloorDb;
    e.velocityCeilingDb = p.velocityCeilingDb;
    e.fixedVelocity = p.fixedVelocity;
    e.modSource = p.modSource;
    e.lfoTarget = p.lfoTarget;
    e.lfoShape = p.lfoShape;
    e.lfoRate = p.lfoRate;
    e.lfoDepth = p.lfoDepth;
    e.volume = p.volume;
    e.pan = p.pan;
    e.outputClip = p.outputClip;
    // The master filter is left off.
    e.filterType = 0;
    engine->updateParams();
    // Streaming refills are done at fixed points of the render, so both engines read identical
    // data.
    engine->serveRefillsInStep(true);

    for (std::size_t g = 0; g < s.groups.size(); ++g)
    {
        MGroup* group = engine->createGroup("group " + std::to_string(g));
        group->params = s.groups[g].record;
        // Groups start inactive and are switched on by activateGroup after their zones are in
        // place.
        group->params.active = 0;
        for (std::size_t z = 0; z < s.groups[g].zones.size(); ++z)
        {
            auto zone = std::make_unique<MZone>(*engine, paths[g][z], nullptr, 0);
            EXPECT_TRUE(zone->isLoaded());
            zone->params = s.groups[g].zones[z].record;
            zone->prepareAfterLoad();
            group->addZone(std::move(zone));
        }
        // Runs once, after all of the group's zones have been added.
        group->updateZones();
        engine->activateGroup(group);
    }
    return engine;
}

// Every output bit of every block, as the engine renders the scenario.
std::vector<std::uint32_t> renderBits(MInstrument& engine, const Scenario& s)
{
    // Reseeded per engine, so both runs start from the same random state.
    platform::seedRandom(s.randomSeed); // random-robin picks
    std::vector<std::vector<float>> channels(channelCount, std::vector<float>(maxBlockSize));
    std::vector<float*> outputs;
    for (auto& channel : channels)
        outputs.push_back(channel.data());
    std::vector<std::uint32_t> bits;
    for (std::size_t b = 0; b < s.blockSizes.size(); ++b)
    {
        for (const EventSpec& event : s.events)
            if (event.block == static_cast<int>(b))
                engine.queueMidiMessage(event.status, event.data1, event.data2, event.offset);
        const int size = s.blockSizes[b];
        // Only the first size samples of each channel are written and kept.
        engine.render(outputs.data(), channelCount, size);
        // Words are stored block by block, channel-major within a block, as whereIs expects.
        for (const auto& channel : channels)
            for (int i = 0; i < size; ++i)
            {
                std::uint32_t word = 0;
                // Compares bit patterns, so -0, NaN payloads and last-bit float differences all
                // count.
                std::memcpy(&word, &channel[static_cast<std::size_t>(i)], sizeof word);
                bits.push_back(word);
            }
    }
    return bits;
}

// Block, channel and sample of a position in renderBits' output.
std::string whereIs(const Scenario& s, std::size_t index)
{
    for (std::size_t b = 0; b < s.blockSizes.size(); ++b)
    {
        const auto blockWords = static_cast<std::size_t>(s.blockSizes[b]) * channelCount;
        if (index < blockWords)
        {
            const auto size = static_cast<std::size_t>(s.blockSizes[b]);
            return "block " + std::to_string(b) + ", channel " + std::to_string(index / size) + ", sample " +
                   std::to_string(index % size);
        }
        index -= blockWords;
    }
    return "past the end";
}

double fixedClock()
{
    // A constant time, so any clock read during rendering gives both engines the same value.
    return 5000.0;
}

// The fast path reads frames four lanes at a time, or eight where the processor has AVX2: each way is
// compared with the plain path.
class RenderPathEquivalence : public testing::TestWithParam<bool>
{
protected:
    // Returns whether wide reads are really in use; asking for them on a processor without AVX2
    // returns false.
    void SetUp() override { wideReadsInUse = voice_steps::useWideFrameReads(GetParam()); }
    // Put back to the default so later tests read frames the usual way.
    void TearDown() override { voice_steps::useWideFrameReads(true); }

    bool wideReadsInUse = false;
};

TEST_P(RenderPathEquivalence, FastPathsRenderTheSameBitsAsThePlainPath)
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    platform::setEngineClockForTesting(&fixedClock);
    test_support::TempFolder folder{"render-paths"};
    if (GetParam() && !wideReadsInUse)
        std::cout << "[ NOTE     ] this processor has no AVX2: the fast path reads four lanes at a time\n";
    int soundingScenarios = 0;
    // Runs through 1..144 across all kinds, so every scenario and WAV name is distinct.
    std::uint32_t seed = 1;
    for (const VoiceKind& kind : voiceKinds)
        for (int n = 0; n < scenariosPerKind; ++n, ++seed)
        {
            const Scenario s = randomScenario(kind, seed);
            SCOPED_TRACE(describe(s));
            std::vector<std::vector<std::string>> paths(s.groups.size());
            for (std::size_t g = 0; g < s.groups.size(); ++g)
                for (std::size_t z = 0; z < s.groups[g].zones.size(); ++z)
                {
                    const ZoneSpec& zone = s.groups[g].zones[z];
                    std::ostringstream name;
                    name << "s" << seed << "g" << g << "z" << z << ".wav";
                    const auto path = folder / name.str();
                    test_support::WavBuilder()
                        .channels(static_cast<std::uint16_t>(zone.channels))
                        .sampleRate(static_cast<std::uint32_t>(zone.fileRate))
                        .samples(zoneSamples(zone, seed * 31u + static_cast<std::uint32_t>(z)))
                        .writeTo(path);
                    paths[g].push_back(path.string());
                }

            // Both engines load the same WAV files; only the plain one renders sample by sample.
            const auto plain = buildEngine(s, paths);
            plain->setPlainVoiceRendering(true);
            const auto fast = buildEngine(s, paths);
            const std::vector<std::uint32_t> expected = renderBits(*plain, s);
            const std::vector<std::uint32_t> actual = renderBits(*fast, s);
            // Both runs render the same block sizes, so the sizes always agree; the loop below
            // finds the first differing word.
            ASSERT_EQ(actual.size(), expected.size());
            std::size_t firstDifference = 0;
            while (firstDifference < actual.size() && actual[firstDifference] == expected[firstDifference])
                ++firstDifference;
            EXPECT_EQ(firstDifference, actual.size())
                << "first difference at " << whereIs(s, firstDifference);
            // Counts scenarios that make any nonzero bit, guarding against comparisons of silence.
            soundingScenarios +=
                std::any_of(actual.begin(), actual.end(), [](std::uint32_t word) { return word != 0; }) ? 1
                                                                                                        : 0;
        }
    platform::setEngineClockForTesting(nullptr);
    // The random scenarios are only worth comparing when most of them play.
    EXPECT_GT(soundingScenarios, scenariosPerKind * static_cast<int>(std::size(voiceKinds)) * 3 / 4);
}

// Runs the suite once with four-lane reads and once with eight where available.
INSTANTIATE_TEST_SUITE_P(FrameReads, RenderPathEquivalence, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "EightLanesWhereAvailable" : "FourLanes"; });

} // namespace
