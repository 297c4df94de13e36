// Bit-exact render output of in-memory voices, pinned as a hash of every output sample over several
// blocks, for scenarios that together use every voice feature. A change to the render that alters a
// single bit of Main or an aux pair fails here; a deliberate change of the sound updates the table.

#include "PlayingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
using playing_test::constantSamples;
using playing_test::sineSamples;

// Each scenario renders 8 blocks of 256 frames, 2048 frames in all; a MidiAt names one of these
// blocks and an offset inside it.
constexpr int blockSize = 256;
constexpr int blockCount = 8;
// Channels 0 and 1 are Main and 2 to 5 are pairs 1 and 2, so a group set to output bus 9 has no
// channels of its own among the six passed to render.
constexpr int channelCount = 6; // Main and aux pairs 1 and 2

// Interleaved 16-bit frames of two different sines (stereo) or one (mono).
std::vector<std::int32_t> testSamples(int frames, int channels)
{
    // Mono zones get only this sine; stereo zones interleave it with a second sine of other
    // parameters, so swapped or duplicated channels change the hash.
    auto leftSine = sineSamples(frames, 97.3, 15000.0);
    if (channels == 1)
        return leftSine;
    const auto rightSine = sineSamples(frames, 61.7, 12000.0);
    std::vector<std::int32_t> interleaved;
    // The result holds two values per frame, left then right, e.g. frames 3000 give 6000 values.
    interleaved.reserve(2 * leftSine.size());
    for (int i = 0; i < frames; ++i)
    {
        interleaved.push_back(leftSine[static_cast<std::size_t>(i)]);
        interleaved.push_back(rightSine[static_cast<std::size_t>(i)]);
    }
    return interleaved;
}

// A MIDI message queued just before block `block` is rendered, at sample `offset` within that
// block.
struct MidiAt
{
    int block;
    std::int32_t offset;
    std::uint8_t status, data1, data2;
};

// One render case: voiceCount and sixteenBit go to the PinnedRig constructor, build then adds
// settings and zones, and events drive play; name only labels failures.
struct Scenario
{
    const char* name;
    int voiceCount = 8;
    bool sixteenBit = true;
    // Engine settings and zones, after the engine was built.
    std::function<void(MInstrument&, class PinnedRig&)> build;
    std::vector<MidiAt> events;
};

// Owns one engine per scenario, with the fake clock installed for its whole life and the WAV files
// of its zones in a temp folder; use it as construct, add groups and zones, then play once.
class PinnedRig
{
public:
    PinnedRig(int voiceCount, bool sixteenBit)
    {
        // Denormals are flushed to zero, so tiny decaying values give the same bits whatever the
        // thread's previous floating-point mode.
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();
        // The engine reads time from the fake clock fixed at this value, so nothing depends on
        // when the test runs.
        playing_test::fakeNowMs = 1000.0;
        platform::setEngineClockForTesting(&playing_test::fakeClock);
        engine = std::make_unique<MInstrument>();
        // Streaming is off, so every zone plays from memory and no refill thread can change what a
        // block contains.
        engine->params.streamingEnabled = 0;
        engine->params.stream16Bit = sixteenBit ? 1 : 0;
        engine->params.voiceCount = voiceCount;
        // Voices are built from voiceCount before the rate is set and the engine is cleared, then
        // updateParams applies the settings made above.
        engine->buildVoices();
        engine->setSampleRate(44100.0f);
        engine->clear();
        engine->updateParams();
    }

    ~PinnedRig()
    {
        // The engine goes before the clock is unset, so it never runs without a clock while it
        // exists.
        engine.reset();
        platform::setEngineClockForTesting(nullptr);
    }

    // One rig per scenario: a copy's destructor would unset the clock the original still uses.
    PinnedRig(const PinnedRig&) = delete;
    PinnedRig& operator=(const PinnedRig&) = delete;

    MGroup* group(const std::string& name, std::int32_t outputBus = 0)
    {
        // Bus 0 is Main and bus n is aux pair n; the group is activated so its zones answer notes.
        MGroup* g = engine->createGroup(name);
        g->params.outputBus = outputBus;
        engine->activateGroup(g);
        return g;
    }

    // A looping-or-not zone over the given keys from a sine sample.
    MZone* zone(MGroup* g, int channels, int rate, int frames, const std::function<void(MZoneParams&)>& edit)
    {
        // Each zone gets its own numbered file in the rig's temp folder (pinned0.wav, pinned1.wav,
        // …), so zones of one scenario never overwrite each other's sample.
        const auto path = folder / ("pinned" + std::to_string(zoneCount++) + ".wav");
        test_support::WavBuilder()
            .channels(static_cast<std::uint16_t>(channels))
            .sampleRate(static_cast<std::uint32_t>(rate))
            .samples(testSamples(frames, channels))
            .writeTo(path);
        // Sample rate and length come from the file; a load failure is recorded but the zone is
        // still added.
        auto z = std::make_unique<MZone>(*engine, path.string(), nullptr, 0);
        EXPECT_TRUE(z->isLoaded());
        MZoneParams& r = z->params;
        // Defaults cover every key and velocity from root key 60, with no attack or release;
        // `edit` then overrides any of them.
        r.rootKey = 60;
        r.lowKey = 0;
        r.highKey = 127;
        r.lowVelocity = 0;
        r.highVelocity = 127;
        r.attack = 0.0f;
        r.release = 0.0f;
        if (edit)
            edit(r);
        // prepareAfterLoad runs after `edit`, so it sees the scenario's values.
        z->prepareAfterLoad();
        // The raw pointer is taken before the move leaves `z` empty; the group owns the zone from
        // here on.
        MZone* raw = z.get();
        g->addZone(std::move(z));
        return raw;
    }

    // Hash of every sample of every block; `soundingChannels` counts the channels that were not silent.
    std::uint64_t play(const std::vector<MidiAt>& events, int& soundingChannels)
    {
        // Each channel vector keeps its size for the whole play, so the pointers handed to render
        // stay valid.
        std::vector<bool> sounding(channelCount, false);
        std::vector<std::vector<float>> channels(channelCount, std::vector<float>(blockSize));
        std::vector<float*> pointers;
        pointers.reserve(channels.size());
        for (auto& c : channels)
            pointers.push_back(c.data());
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the bit patterns
        for (int b = 0; b < blockCount; ++b)
        {
            // All events of block b are queued in list order just before that block renders, each
            // at its own sample offset.
            for (const MidiAt& e : events)
                if (e.block == b)
                    engine->queueMidiMessage(e.status, e.data1, e.data2, e.offset);
            {
                // The render allocates nothing, whichever voice features play.
                test_support::ScopedAllocationCounter counter;
                engine->render(pointers.data(), channelCount, blockSize);
                EXPECT_EQ(counter.allocations(), 0) << "block " << b;
            }
            // The hash takes every sample of channel 0, then channel 1 and so on, for each block
            // in turn, so the order of channels and blocks is part of the pinned value.
            for (std::size_t c = 0; c < channels.size(); ++c)
                for (const float value : channels[c])
                {
                    // -0.0f counts as silent here but still changes the hash, since the bits of
                    // every sample are hashed.
                    sounding[c] = sounding[c] || value != 0.0f;
                    std::uint32_t bits = 0;
                    // memcpy reads the float's bits without type punning; 0.5f, for example, is
                    // 0x3F000000 and feeds bytes 0x00, 0x00, 0x00, 0x3F, low byte first.
                    std::memcpy(&bits, &value, sizeof bits);
                    for (int k = 0; k < 4; ++k)
                    {
                        hash ^= (bits >> (8 * k)) & 0xFFu;
                        hash *= 1099511628211ull;
                    }
                }
        }
        // A channel counts as sounding if any of its samples in any block was non-zero.
        soundingChannels = static_cast<int>(std::count(sounding.begin(), sounding.end(), true));
        return hash;
    }

    std::unique_ptr<MInstrument> engine;

private:
    test_support::TempFolder folder{"pinned-render-test"};
    int zoneCount = 0;
};

// Sets loopMode 2 with the given start and end frames.
void looping(MZoneParams& r, std::uint64_t loopStart, std::uint64_t loopEnd)
{
    r.loopMode = 2;
    r.loopStart = loopStart;
    r.loopEnd = loopEnd;
}

// MIDI status bytes on channel 1: note on, note off, control change and pitch bend.
constexpr std::uint8_t on = 0x90;
constexpr std::uint8_t off = 0x80;
constexpr std::uint8_t cc = 0xB0;
constexpr std::uint8_t bend = 0xE0;

// The order of this list must match the expected table index by index: 12 + 1 + 1 + 1 + 2 + 4 + 1
// + 2 + 1 = 25 scenarios.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    // Loop order puts the two sixteenBit settings of each mode and channel count next to each
    // other in the list.
    for (int mode = 0; mode < 3; ++mode)
        for (int channels = 1; channels <= 2; ++channels)
            for (int bits16 = 0; bits16 < 2; ++bits16)
            {
                Scenario s;
                s.name = "interpolation, channels, sample memory";
                s.sixteenBit = bits16 != 0;
                // mode and channels are captured by value; the 16-bit setting reaches the engine
                // only through s.sixteenBit in the rig constructor.
                s.build = [mode, channels](MInstrument& e, PinnedRig& rig)
                {
                    e.params.interpolationMode = mode;
                    e.updateParams();
                    MGroup* g = rig.group("G");
                    rig.zone(g, channels, 48000, 3000,
                             [](MZoneParams& r)
                             {
                                 looping(r, 200, 2900);
                                 r.release = 30.0f;
                             });
                };
                // Three notes overlap; 60 and 67 are released in blocks 3 and 4, and 61 starts in
                // block 5 and is never released.
                s.events = {{0, 0, on, 60, 100}, {0, 17, on, 67, 80},  {1, 100, on, 53, 127},
                            {3, 5, off, 60, 0},  {4, 250, off, 67, 0}, {5, 0, on, 61, 30}};
                list.push_back(s);
            }

    {
        Scenario s;
        s.name = "rate above the loop length, sample end, fixed pitch";
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 2;
            e.updateParams();
            MGroup* g = rig.group("G");
            rig.zone(g, 2, 44100, 2000,
                     [](MZoneParams& r)
                     {
                         r.lowKey = 80;
                         // The loop is only two frames long, so the playback rate is above its
                         // length.
                         looping(r, 500, 502);
                     });
            // Keys 0 to 79 play this zone and 80 to 127 the first one; key 40 also lies in the
            // third zone's range.
            rig.zone(g, 1, 22050, 900,
                     [](MZoneParams& r)
                     {
                         r.highKey = 79;
                         // No loop, and playback starts at frame 10 of a 900-frame sample, so the
                         // voice reaches the sample's end.
                         r.loopMode = 0;
                         r.start = 10;
                     });
            rig.zone(g, 2, 32000, 4000,
                     [](MZoneParams& r)
                     {
                         r.lowKey = r.highKey = 40;
                         r.fixedPitch = 1;
                         r.tune = 37.0f;
                         looping(r, 0, 3999);
                     });
        };
        // Key 96 plays the first zone, 72 and 41 the second, and 40 falls in both the second and
        // third zones' ranges.
        s.events = {{0, 3, on, 96, 100}, {0, 40, on, 72, 90}, {1, 0, on, 40, 100}, {2, 0, on, 41, 100}};
        list.push_back(s);
    }

    {
        Scenario s;
        s.name = "envelopes, sustain pedal, ignore velocity";
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 1;
            e.updateParams();
            MGroup* g = rig.group("G");
            rig.zone(g, 2, 44100, 6000,
                     [](MZoneParams& r)
                     {
                         looping(r, 1000, 5800);
                         r.attack = 5.0f;
                         r.decay = 10.0f;
                         r.sustain = -9.0f;
                         r.release = 12.0f;
                         r.pan = -0.4f;
                         r.volume = -3.0f;
                     });
            rig.zone(g, 1, 44100, 6000,
                     [](MZoneParams& r)
                     {
                         looping(r, 1000, 5800);
                         r.ignoreVelocity = 1;
                         r.release = 2.0f;
                         r.pan = 0.7f;
                     });
        };
        // Controller 64 is the sustain pedal: 62 is released at block 1 while the pedal is down,
        // 65 is released in block 2, the pedal comes up in block 3, and 62 returns at full
        // velocity in block 5.
        s.events = {{0, 0, on, 62, 70}, {0, 128, on, 65, 20}, {1, 10, cc, 64, 127}, {1, 20, off, 62, 0},
                    {2, 0, off, 65, 0}, {3, 200, cc, 64, 0},  {5, 0, on, 62, 127},  {6, 100, off, 62, 0}};
        list.push_back(s);
    }

    {
        Scenario s;
        s.name = "pitch LFO and pitch bend smoothing";
        // The only scenario outside the loops that renders with stream16Bit set to 0.
        s.sixteenBit = false;
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 2;
            e.params.lfoTarget = 1;
            e.params.lfoDepth = 0.5f;
            e.params.lfoRate = 7.0f;
            e.params.lfoShape = 1;
            e.updateParams();
            MGroup* g = rig.group("G");
            rig.zone(g, 2, 48000, 5000, [](MZoneParams& r) { looping(r, 100, 4900); });
        };
        // Pitch bend sends the high byte in data2 with the low byte 0: 100 bends up, 10 down, and
        // 64 returns to the centre.
        s.events = {{0, 0, on, 60, 100},
                    {0, 1, on, 64, 100},
                    {1, 30, bend, 0, 100},
                    {3, 0, bend, 0, 10},
                    {5, 70, bend, 0, 64}};
        list.push_back(s);
    }

    // Two scenarios, one for each LFO target, with everything else the same.
    for (int target = 2; target <= 3; ++target)
    {
        Scenario s;
        s.name = "volume and pan LFO";
        s.build = [target](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 0;
            e.params.lfoTarget = target;
            e.params.lfoDepth = 0.8f;
            e.params.lfoRate = 11.0f;
            e.params.lfoShape = 0;
            e.updateParams();
            MGroup* g = rig.group("G");
            // The loop ends at 4000, the sample's frame count.
            rig.zone(g, 2, 44100, 4000, [](MZoneParams& r) { looping(r, 0, 4000); });
        };
        s.events = {{0, 0, on, 55, 100}, {2, 0, on, 59, 100}, {6, 0, off, 55, 0}};
        list.push_back(s);
    }

    // Four scenarios: voice modes 1 and 2, each with glide 0 and 15.
    for (int voiceMode = 1; voiceMode <= 2; ++voiceMode)
        for (const float glide : {0.0f, 15.0f})
        {
            Scenario s;
            s.name = "mono and legato, with and without glide";
            s.build = [voiceMode, glide](MInstrument& e, PinnedRig& rig)
            {
                e.params.interpolationMode = 2;
                e.params.voiceMode = voiceMode;
                e.params.glideTime = glide;
                e.updateParams();
                MGroup* g = rig.group("G");
                rig.zone(g, 2, 44100, 5000,
                         [](MZoneParams& r)
                         {
                             looping(r, 300, 4700);
                             r.release = 8.0f;
                         });
            };
            // Notes overlap: 67 comes while 60 is held and 55 while 67 is held, then 72 plays
            // alone.
            s.events = {{0, 0, on, 60, 100}, {1, 50, on, 67, 100}, {2, 0, off, 60, 0},  {3, 90, on, 55, 90},
                        {4, 0, off, 67, 0},  {4, 10, off, 55, 0},  {5, 0, on, 72, 100}, {6, 128, off, 72, 0}};
            list.push_back(s);
        }

    {
        Scenario s;
        s.name = "groups to aux pairs, release trigger";
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 2;
            e.updateParams();
            // Four groups on buses 0, 1, 2 and 9, each with one zone; with six channels only the
            // first three have outputs.
            MGroup* main = rig.group("Main");
            rig.zone(main, 2, 44100, 4000, [](MZoneParams& r) { looping(r, 0, 4000); });
            MGroup* aux1 = rig.group("Aux1", 1);
            rig.zone(aux1, 1, 48000, 4000,
                     [](MZoneParams& r)
                     {
                         looping(r, 20, 3900);
                         r.release = 20.0f;
                     });
            MGroup* aux2 = rig.group("Aux2", 2);
            // The release-trigger group's zone does not loop and has its own release of 10.
            aux2->params.releaseTrigger = 1;
            aux2->params.releaseTriggerFadeTime = 30.0f;
            rig.zone(aux2, 2, 44100, 3000, [](MZoneParams& r) { r.release = 10.0f; });
            MGroup* aux9 = rig.group("Aux9", 9);
            rig.zone(aux9, 1, 44100, 3000, [](MZoneParams& r) { looping(r, 0, 3000); });
        };
        // 60 and 63 overlap and are released in blocks 2 and 4, so the release trigger fires at
        // two different offsets.
        s.events = {{0, 0, on, 60, 100}, {0, 64, on, 63, 60}, {2, 0, off, 60, 0}, {4, 12, off, 63, 0}};
        list.push_back(s);
    }

    for (const bool sixteenBit : {true, false})
    {
        Scenario s;
        s.name = "stereo windows across the ends of the sample";
        s.sixteenBit = sixteenBit;
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 2;
            e.updateParams();
            MGroup* g = rig.group("G");
            // Keys up to 70 play the 700-frame zone (63 and 58) and keys from 71 the 900-frame one
            // (75 and 84), whose loop runs to the sample's last frame.
            rig.zone(g, 2, 48000, 700, [](MZoneParams& r) { r.highKey = 70; });
            rig.zone(g, 2, 46000, 900,
                     [](MZoneParams& r)
                     {
                         r.lowKey = 71;
                         looping(r, 3, 900);
                     });
        };
        s.events = {{0, 0, on, 63, 100}, {0, 9, on, 75, 100}, {1, 200, on, 58, 100}, {4, 0, on, 84, 100}};
        list.push_back(s);
    }

    {
        Scenario s;
        s.name = "voice stealing";
        // Five notes are held by block 1 with only three voices, and more follow while others are
        // still releasing.
        s.voiceCount = 3;
        s.build = [](MInstrument& e, PinnedRig& rig)
        {
            e.params.interpolationMode = 1;
            e.updateParams();
            MGroup* g = rig.group("G");
            rig.zone(g, 2, 44100, 5000,
                     [](MZoneParams& r)
                     {
                         looping(r, 100, 4900);
                         r.release = 40.0f;
                     });
        };
        s.events = {{0, 0, on, 60, 100}, {0, 30, on, 62, 100}, {0, 60, on, 64, 100}, {1, 0, on, 65, 100},
                    {1, 1, on, 67, 100}, {2, 0, off, 60, 0},   {2, 5, on, 69, 90},   {3, 0, off, 62, 0},
                    {3, 3, on, 71, 100}, {3, 4, on, 72, 100},  {5, 0, off, 72, 0}};
        list.push_back(s);
    }
    return list;
}

TEST(RenderPinnedOutput, EveryScenarioRendersTheSameBits)
{
    const std::vector<std::uint64_t> expected = {
        0x99fb4ba600fee07dull, 0x99fb4ba600fee07dull, 0xe335f506022516c6ull, 0xe335f506022516c6ull,
        0x34af5882d0b83631ull, 0x34af5882d0b83631ull, 0x97c746c8d7ecb5d8ull, 0x97c746c8d7ecb5d8ull,
        0xbf00a8536ffa6ddull,  0xbf00a8536ffa6ddull,  0x9e9315a4e0058931ull, 0x9e9315a4e0058931ull,
        0x4b169901e4825386ull, 0x5f0c9c682566912aull, 0x11ebc8882c334256ull, 0x8281dfab8f750d82ull,
        0x11497228ccd85cb9ull, 0x3b65f9802208e405ull, 0x29bf9f5b2aa33e2ull,  0xec9c409218b0b3a4ull,
        0xc44245f96508587eull, 0x2ab8578f9495ab53ull, 0xe667fcc9fe72742bull, 0xe667fcc9fe72742bull,
        0x67614a8716705dddull,
    };
    const auto list = scenarios();
    // Checked before the loop, so a scenario added without its table entry fails here instead of
    // reading past the table.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const Scenario& s = list[i];
        // A fresh rig per scenario, so no voice, smoothing or effect state carries over from the
        // previous one.
        PinnedRig rig(s.voiceCount, s.sixteenBit);
        s.build(*rig.engine, rig);
        int sounding = 0;
        const std::uint64_t hash = rig.play(s.events, sounding);
        // A silent render would pin nothing, so at least Main's two channels must sound.
        EXPECT_GE(sounding, 2) << "scenario " << i << ": " << s.name;
        // The hash is printed in hex, so a deliberate change of the sound can copy it into the
        // table.
        EXPECT_EQ(hash, expected[i]) << "scenario " << i << ": " << s.name << " 0x" << std::hex << hash;
    }
}

} // namespace
