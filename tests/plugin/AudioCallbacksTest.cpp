// The processor's audio callbacks driven in this process, with an engine holding one in-memory zone.
#include "plugin/CTQR.h"

#include "engine/MGroup.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "plugin/MeterPeaks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The block size passed to prepareToPlay and used for the buffer; event positions in the cases go
// up to blockSize - 1.
constexpr int blockSize = 256;

// A play head whose answer the test sets.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Returns whatever position the test stored; an empty Optional stands for a host that reports
    // no position.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

// Returns the index of the first non-zero sample in the channel, or -1 when the whole block is
// silent; the tests use it to find where a note started.
int firstSounding(const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample(channel, i) != 0.0f)
            return i;
    return -1;
}

class AudioCallbacks : public ::testing::Test
{
protected:
    // Sets the engine up in order: parameters, 8 voices, clear, updateParams, then prepareToPlay
    // at 44100 Hz. The group and its one zone come next, and the zone uses a 1000 ms release. The
    // buffer gets two channels, and 4096 bytes of MIDI storage are reserved up front.
    AudioCallbacks() : processor(static_cast<CTQR*>(createPluginFilter()))
    {
        MInstrument& engine = processor->instrument;
        // Streaming is off, so the zone's sample stays in memory.
        engine.params.streamingEnabled = 0;
        engine.params.stream16Bit = 1;
        engine.params.voiceCount = 8;
        engine.buildVoices();
        engine.clear();
        engine.updateParams();
        processor->prepareToPlay(44100.0, blockSize);

        group = engine.createGroup("G");
        engine.activateGroup(group);
        addZone(1000.0f);
        buffer.setSize(2, blockSize);
        midi.ensureSize(4096);
    }

    // A constant mono zone of half scale over every key and velocity, attack 0, release in ms.
    void addZone(float releaseMs)
    {
        // Writes 44100 frames of 16384, half of the 16-bit full scale of 32768, giving one second
        // of a constant 0.5 at 44100 Hz.
        const auto path = folder / "zone.wav";
        test_support::WavBuilder()
            .channels(1)
            .sampleRate(44100)
            .samples(std::vector<std::int32_t>(44100, 16384))
            .writeTo(path);
        // The zone must report loaded before its parameters are set; prepareAfterLoad runs after
        // them, and ownership then moves into the group.
        auto zone = std::make_unique<MZone>(processor->instrument, path.string(), nullptr, 0);
        ASSERT_TRUE(zone->isLoaded());
        MZoneParams& z = zone->params;
        z.rootKey = 60;
        z.lowKey = 0;
        z.highKey = 127;
        z.lowVelocity = 0;
        z.highVelocity = 127;
        z.attack = 0.0f;
        z.release = releaseMs;
        zone->prepareAfterLoad();
        group->addZone(std::move(zone));
    }

    // Runs one block on the shared buffer and MIDI buffer; the processor empties the MIDI buffer,
    // which the tests check.
    void process() { processor->processBlock(buffer, midi); }

    // Counts the voices whose isActive is true over all getNumVoices slots.
    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < processor->instrument.getNumVoices(); ++i)
            count += processor->instrument.getVoice(i)->isActive() ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order, so the processor goes before the folder that holds
    // zone.wav.
    test_support::TempFolder folder{"callbacks-test"};
    std::unique_ptr<CTQR> processor;
    MGroup* group = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

TEST_F(AudioCallbacks, QueuesEventsAtTheirSamplePositionsAndPassesNoMidiOn)
{
    const std::vector<std::uint8_t> sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A -1 expectation means silence: a note-on with velocity 0 and a system exclusive message
    // start nothing. Data bytes with the top bit set still start a note at their position.
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int position;
        int expectedFirstSound;
    } cases[] = {
        {"note on at the block start", {0x90, 60, 100}, 0, 0},
        {"note on inside the block", {0x90, 60, 100}, 100, 100},
        {"note on at the last sample", {0x91, 64, 1}, blockSize - 1, blockSize - 1},
        {"data bytes with the top bit set", {0x90, 0x80 | 60, 0x80 | 100}, 37, 37},
        {"note on with velocity 0", {0x90, 60, 0}, 10, -1},
        {"system exclusive", sysex, 10, -1},
    };
    for (const auto& c : cases)
    {
        // Stopping all voices gives each case a silent start; otherwise the previous case's note
        // would sound from sample 0.
        processor->instrument.stopAllVoices();
        midi.clear();
        midi.addEvent(c.bytes.data(), static_cast<int>(c.bytes.size()), c.position);
        process();
        EXPECT_EQ(firstSounding(buffer, 0), c.expectedFirstSound) << c.what;
        EXPECT_EQ(firstSounding(buffer, 1), c.expectedFirstSound) << c.what;
        // No MIDI is passed on: the buffer is empty after processing.
        EXPECT_TRUE(midi.isEmpty()) << c.what;
    }
}

TEST_F(AudioCallbacks, SkipsEventsLongerThanThreeBytesWithoutQueueingThem)
{
    // The engine's queue holds a fixed number of events between two blocks: were the long events
    // queued, none would be left for the note behind them.
    const std::uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    for (std::size_t i = 0; i < MInstrument::eventQueueCapacity; ++i)
        midi.addEvent(sysex, sizeof(sysex), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 64);
    process();
    // The note sounds at 64 and is the only voice, so none of the sysex events took a queue slot.
    EXPECT_EQ(firstSounding(buffer, 0), 64);
    EXPECT_EQ(activeVoices(), 1);
}

TEST_F(AudioCallbacks, ProcessesNotesAndControllersWithoutAllocating)
{
    // A 96 bpm, 3/4 play head with the delay enabled makes the tempo path and the delay run inside
    // the measured blocks.
    FakePlayHead playHead;
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm(96.0);
    position.setTimeSignature(juce::AudioPlayHead::TimeSignature{3, 4});
    playHead.position = position;
    processor->setPlayHead(&playHead);
    processor->instrument.params.delayEnabled = 1;
    processor->instrument.updateParams();
    buffer.setSize(32, blockSize);

    std::vector<std::uint8_t> longSysex(64, 0x11);
    longSysex.front() = 0xF0;
    longSysex.back() = 0xF7;
    process(); // takes up the settings change

    long allocations = 0;
    for (int block = 0; block < 3; ++block)
    {
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block, 0.8f), 5);
        midi.addEvent(juce::MidiMessage::noteOn(2, 72, 0.5f), 17);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 90), 30);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 31);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, block == 1 ? 127 : 0), 40);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 50);
        midi.addEvent(juce::MidiMessage::programChange(1, 3), 51);
        // At 64 bytes this sysex is longer than three bytes and is skipped without being queued.
        midi.addEvent(longSysex.data(), static_cast<int>(longSysex.size()), 60);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60 + block), 200);
        // The tempo steps 96, 97, 98 over the three blocks; the final check expects the last one,
        // 98.
        position.setBpm(96.0 + block);
        playHead.position = position;

        // The counter spans only process(), so building events and positions above is not counted.
        const test_support::ScopedAllocationCounter counter;
        process();
        allocations += counter.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(buffer.getMagnitude(0, 0, blockSize), 0.0f);
    EXPECT_EQ(processor->instrument.getTempo(), 98.0f);
    // Detaches the play head before playHead goes out of scope, while the processor lives on in
    // the fixture.
    processor->setPlayHead(nullptr);
}

TEST_F(AudioCallbacks, RaisesMeterPeaksOnlyInRealtimeProcessing)
{
    for (const bool offline : {false, true})
    {
        // Peaks are cleared on each pass, so the realtime values from the first pass don't carry
        // into the offline expectation.
        processor->clearMeterPeaks();
        processor->setNonRealtime(offline);
        processor->instrument.stopAllVoices();
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
        buffer.setSize(4, blockSize);
        process();
        const float left = buffer.getMagnitude(0, 0, blockSize);
        ASSERT_GT(left, 0.0f);

        // Offline, every slot must stay zero. In realtime, slots 0 and 1 take the left and right
        // magnitudes, the even summary takes left and the odd summary takes right, since channels
        // 2 and 3 stay silent.
        MeterPeaks expected{};
        if (!offline)
        {
            expected[0] = left;
            expected[1] = buffer.getMagnitude(1, 0, blockSize);
            expected[meterEvenSlot] = left;
            expected[meterOddSlot] = expected[1];
        }
        EXPECT_EQ(processor->meterPeaks, expected) << (offline ? "offline" : "realtime");
    }
}

// Buffers whose channels hold a given magnitude each, run through raiseMeterPeaks over set slots.
TEST(MeterPeaksTest, RaisesChannelSlotsAndTheEvenAndOddSummaries)
{
    // Rules traced by the cases: each channel below 32 raises its own slot with its absolute
    // magnitude. The even summary takes the largest even channel and the odd summary the largest
    // odd one. Channels from 32 on feed only the summaries, and no slot is ever lowered.
    const struct
    {
        const char* what;
        int channels;
        std::vector<std::pair<int, float>> signals; // channel, magnitude
        MeterPeaks before;
        std::vector<std::pair<int, float>> expectedSlots; // slots that differ from `before`
    } cases[] = {
        {"left only on Aux 3", 32, {{6, 0.25f}}, {}, {{6, 0.25f}, {meterEvenSlot, 0.25f}}},
        {"both sides of Main",
         2,
         {{0, 0.5f}, {1, -0.75f}},
         {},
         {{0, 0.5f}, {1, 0.75f}, {meterEvenSlot, 0.5f}, {meterOddSlot, 0.75f}}},
        {"loudest even and odd channels win",
         8,
         {{0, 0.1f}, {4, 0.3f}, {3, 0.2f}, {7, 0.05f}},
         {},
         {{0, 0.1f}, {4, 0.3f}, {3, 0.2f}, {7, 0.05f}, {meterEvenSlot, 0.3f}, {meterOddSlot, 0.2f}}},
        {"higher slots are never lowered",
         2,
         {{0, 0.2f}},
         []
         {
             // Every starting value is above the 0.2 signal, so nothing changes and no slots are
             // listed as expected.
             MeterPeaks p{};
             p[0] = 0.9f;
             p[meterEvenSlot] = 0.9f;
             p[meterOddSlot] = 0.4f;
             return p;
         }(),
         {}},
        {"channels from 32 on raise only the summaries",
         36,
         {{33, 0.6f}, {34, 0.7f}},
         {},
         {{meterEvenSlot, 0.7f}, {meterOddSlot, 0.6f}}},
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block(c.channels, 64);
        block.clear();
        for (const auto& [channel, magnitude] : c.signals)
            block.setSample(channel, 17, magnitude);
        MeterPeaks peaks = c.before;
        raiseMeterPeaks(peaks, block);

        // The expectation starts from the starting peaks and overwrites only the listed slots.
        MeterPeaks expected = c.before;
        for (const auto& [slot, value] : c.expectedSlots)
            expected[static_cast<std::size_t>(slot)] = value;
        EXPECT_EQ(peaks, expected) << c.what;
    }
}

TEST_F(AudioCallbacks, PassesTheHostTempoOnWithFallbacks)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    // Builds a position with an optional tempo, plus an n/8 signature only when a numerator is
    // given; with no numerator no signature is set.
    const auto at = [](juce::Optional<double> bpm, juce::Optional<int> numerator)
    {
        PositionInfo position;
        position.setBpm(bpm);
        if (numerator.hasValue())
            position.setTimeSignature(juce::AudioPlayHead::TimeSignature{*numerator, 8});
        return juce::Optional<PositionInfo>(position);
    };
    // An empty Optional: the play head answers with no position.
    const juce::Optional<PositionInfo> noPosition;

    FakePlayHead playHead;
    // The steps run in order, and each depends on the state the previous one left. With no play
    // head or no position, the last tempo and numerator stay. A missing tempo gives 120 and a
    // missing signature gives 4. A 0.05 bpm change is ignored while a 0.2 change is taken.
    const struct
    {
        const char* what;
        bool withPlayHead;
        juce::Optional<PositionInfo> position;
        float expectedTempo;
        int expectedBeats;
    } steps[] = {
        {"no play head keeps the construction values", false, noPosition, 120.0f, 4},
        {"tempo and numerator taken", true, at(90.0, 3), 90.0f, 3},
        {"no position keeps them", true, noPosition, 90.0f, 3},
        {"no play head keeps them", false, noPosition, 90.0f, 3},
        {"a position without tempo or signature gives 120 and 4", true, at({}, {}), 120.0f, 4},
        {"a change of 0.05 is ignored", true, at(120.05, 4), 120.0f, 4},
        {"a change of 0.2 is taken", true, at(120.2, 4), 120.2f, 4},
        {"the numerator alone is taken", true, at(120.2, 7), 120.2f, 7},
        {"a signature without tempo gives 120", true, at({}, 5), 120.0f, 5},
    };
    for (const auto& step : steps)
    {
        playHead.position = step.position;
        processor->setPlayHead(step.withPlayHead ? &playHead : nullptr);
        process();
        EXPECT_FLOAT_EQ(processor->instrument.getTempo(), step.expectedTempo) << step.what;
        EXPECT_EQ(processor->instrument.getBeatsPerBar(), step.expectedBeats) << step.what;
    }
    // Detaches the play head before the local playHead is destroyed.
    processor->setPlayHead(nullptr);
}

TEST_F(AudioCallbacks, ResetReleasesEveryActiveVoiceAndKeepsQueuedEvents)
{
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, 0.8f), 0);
    process();
    ASSERT_EQ(activeVoices(), 2);

    // Queues a note-on for 72 straight into the engine before reset: reset must put the two
    // sounding voices into release and keep this event for the next block.
    processor->instrument.queueMidiMessage(0x90, 72, 100, 0);
    processor->reset();
    for (int i = 0; i < processor->instrument.getNumVoices(); ++i)
    {
        const MVoice* voice = processor->instrument.getVoice(i);
        // Each voice is releasing exactly when it is active, so reset released all sounding voices
        // and marked no idle one.
        EXPECT_EQ(voice->isReleasing(), voice->isActive()) << i;
    }

    // A one-second release still sounds after several blocks; a fast release would have ended.
    for (int block = 0; block < 4; ++block)
        process();
    // Three voices: the two released notes, still inside their 1000 ms release after 4 × 256 =
    // 1024 frames (about 23 ms at 44100 Hz), plus the queued note 72.
    EXPECT_EQ(activeVoices(), 3);
    EXPECT_GT(buffer.getMagnitude(0, blockSize - 16, 16), 0.0f);
    int sustained = 0;
    for (int i = 0; i < processor->instrument.getNumVoices(); ++i)
    {
        const MVoice* voice = processor->instrument.getVoice(i);
        sustained += voice->isActive() && !voice->isReleasing() && voice->getNote() == 72 ? 1 : 0;
    }
    // Exactly one voice is sustaining, the one for note 72.
    EXPECT_EQ(sustained, 1);
}

TEST_F(AudioCallbacks, AResetThatMeetsAnotherHolderOfTheEngineStructureRunsAtTheStartOfTheNextBlock)
{
    MInstrument& engine = processor->instrument;
    // Returns the first active voice playing the note, or nullptr when none is.
    const auto voiceOf = [&](int note) -> const MVoice*
    {
        for (int i = 0; i < engine.getNumVoices(); ++i)
            if (const MVoice* voice = engine.getVoice(i); voice->isActive() && voice->getNote() == note)
                return voice;
        return nullptr;
    };
    // hold() stands for a state save and holdForLoad() for a load; the reset must wait for either
    // holder.
    const struct
    {
        const char* holder;
        bool load;
    } holders[] = {{"a state save", false}, {"a load", true}};
    for (const auto& h : holders)
    {
        SCOPED_TRACE(h.holder);
        engine.stopAllVoices();
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        process();
        ASSERT_NE(voiceOf(60), nullptr);

        std::promise<void> held;
        std::promise<void> letGo;
        // The holder thread takes the structure, signals through held, and keeps it until letGo is
        // set, so reset runs while it is held.
        std::thread holder(
            [&]
            {
                const auto structure =
                    h.load ? processor->engineStructure.holdForLoad() : processor->engineStructure.hold();
                held.set_value();
                letGo.get_future().wait();
            });
        held.get_future().wait();
        processor->reset();
        EXPECT_FALSE(voiceOf(60)->isReleasing()) << "the holder may be walking the voices";
        // Lets the holder drop its hold and finish before the next block runs.
        letGo.set_value();
        holder.join();

        // The reset comes before the block's own events: the note it starts keeps sounding.
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
        long allocations = 0;
        {
            // The deferred reset that runs inside this block must not allocate.
            const test_support::ScopedAllocationCounter counter;
            process();
            allocations = counter.allocations();
        }
        EXPECT_EQ(allocations, 0);
        ASSERT_NE(voiceOf(60), nullptr);
        EXPECT_TRUE(voiceOf(60)->isReleasing());
        ASSERT_NE(voiceOf(64), nullptr);
        EXPECT_FALSE(voiceOf(64)->isReleasing());
    }
}

TEST_F(AudioCallbacks, PrepareTakesTheSampleRateIntoTheEngineAndItsZones)
{
    // Prepares again at 48000 Hz with 64-frame blocks after the fixture's 44100 Hz prepare.
    processor->prepareToPlay(48000.0, 64);
    EXPECT_EQ(processor->instrument.getSampleRate(), 48000.0f);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    process();
    ASSERT_EQ(activeVoices(), 1);
    for (int i = 0; i < processor->instrument.getNumVoices(); ++i)
    {
        if (processor->instrument.getVoice(i)->isActive())
        {
            // The zone was recorded at 44100 Hz, so its playback step per output frame is 44100 /
            // 48000 = 0.91875.
            EXPECT_NEAR(processor->instrument.getVoice(i)->getRate(), 44100.0 / 48000.0, 1e-6);
        }
    }
}

} // namespace
