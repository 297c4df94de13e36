#include "tests/engine/StreamingFixture.h"

#include "tests/support/AllocationCounter.h"

#include <cstring>

using namespace streaming_test;

namespace
{
struct BitExactCase
{
    const char* name;
    std::int32_t bufferLength;
    int channels;
    bool int16;
    int fileRate; // 44,100 plays at rate 1, 22,050 at rate 0.5
    bool loop;
    std::uint64_t loopStart;
    std::uint64_t loopEnd;
};

struct NotePlayer
{
    std::unique_ptr<MInstrument> engine;
    MZone* zone = nullptr;
};

std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples)
{
    std::vector<std::uint32_t> bits(samples.size());
    std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
    return bits;
}

NotePlayer makePlayer(const EngineSettings& settings, const std::filesystem::path& wav, const BitExactCase& c)
{
    NotePlayer player;
    player.engine = makeEngine(settings);
    player.zone = addZone(*player.engine, wav,
                          [&](MZoneParams& z)
                          {
                              z.start = 0;
                              if (c.loop)
                              {
                                  z.loopMode = 2;
                                  z.loopStart = c.loopStart;
                                  z.loopEnd = c.loopEnd;
                              }
                          });
    return player;
}
} // namespace

// Where the stream and the sample memory hold the same frames (rate exactly 1 with loops laid out
// without crossfade, or rate 0.5 through the interpolation across block ends), a streamed note
// renders the same bits as the note played from memory, as long as the streaming thread keeps up.
TEST(StreamingVoice, RendersTheSameBitsAsTheInMemoryVoice)
{
    const BitExactCase cases[] = {
        {"mono int16, loop", 256, 1, true, 44100, true, 256 + 17, 3 * 256 + 5},
        {"stereo float, loop", 331, 2, false, 44100, true, 331 + 17, 3 * 331 + 5},
        {"mono int16, loop inside the head", 331, 1, true, 44100, true, 20, 331 - 30},
        {"stereo float, short loop inside the head", 256, 2, false, 44100, true, 100, 150},
        {"stereo int16, rate 0.5", 256, 2, true, 22050, false, 0, 0},
        {"mono float, rate 0.5", 331, 1, false, 22050, false, 0, 0},
    };
    test_support::TempFolder folder{"streaming-bits"};
    for (const BitExactCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int frames = 12 * c.bufferLength + 37;
        const auto wav = folder / (std::string("zone") + std::to_string(&c - cases) + ".wav");
        writeWav(wav, noiseSamples(frames, c.channels), c.channels, c.fileRate);

        NotePlayer streamed = makePlayer({true, c.int16, c.bufferLength, 1}, wav, c);
        NotePlayer reference = makePlayer({false, c.int16, c.bufferLength, 1}, wav, c);
        ASSERT_TRUE(streamed.zone->isStreamingZone());
        ASSERT_FALSE(reference.zone->isStreamingZone());
        const auto lateBefore = getStreamingCounters().lateHalves;

        streamed.engine->queueMidiMessage(0x90, 60, 127, 0);
        reference.engine->queueMidiMessage(0x90, 60, 127, 0);
        // Past the end of the sample at rate 0.5; many loop passes at rate 1.
        const int total = 2 * frames + 300;
        const int block = 100;
        long allocations = 0;
        std::vector<std::vector<float>> actual(2, std::vector<float>(block));
        for (int done = 0; done < total; done += block)
        {
            {
                test_support::ScopedAllocationCounter counter;
                renderInto(*streamed.engine, actual[0], actual[1]);
                allocations += counter.allocations();
            }
            const auto expected = render(*reference.engine, block);
            ASSERT_TRUE(waitForRefills(*streamed.engine));
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ(bitsOf(actual[channel]), bitsOf(expected[channel]))
                    << "channel " << channel << " in the block from sample " << done;
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(getStreamingCounters().lateHalves, lateBefore);
        EXPECT_EQ(streamed.engine->getVoice(0)->isActive(), c.loop);
        ASSERT_GT(streamingVoice(*streamed.engine)->getStreamPosition(), 8.0 * c.bufferLength);
    }
}

class StreamingNote : public ::testing::Test
{
protected:
    static constexpr std::int32_t blockLength = 256;

    void SetUp() override
    {
        samples = noiseSamples(20 * blockLength, 1);
        writeWav(folder / "zone.wav", samples, 1);
    }

    void play(const std::function<void(MZoneParams&)>& edit = {}, std::int32_t voiceMode = 0)
    {
        engine = makeEngine({true, true, blockLength, 2});
        engine->params.voiceMode = voiceMode;
        zone = addZone(*engine, folder / "zone.wav", edit);
        engine->queueMidiMessage(0x90, 60, 127, 0);
        voice = streamingVoice(*engine);
        ASSERT_NE(voice, nullptr);
    }

    // A failed check must not leave the streaming thread held while the engine goes.
    void TearDown() override { gate.open(); }

    // Renders `samples` samples one block of at most 64 at a time, letting the refills finish between.
    void renderServed(int count)
    {
        for (; count > 0; count -= 64)
        {
            render(*engine, std::min(count, 64));
            ASSERT_TRUE(waitForRefills(*engine));
        }
    }

    // The 16-bit values of one half.
    std::vector<std::int16_t> half(int index) const
    {
        const std::int16_t* values = voice->getInt16Half(index);
        return {values, values + blockLength};
    }
    std::vector<std::int16_t> sampleFrames(int first) const
    {
        std::vector<std::int16_t> frames;
        for (int i = first; i < first + blockLength; ++i)
            frames.push_back(static_cast<std::int16_t>(samples[static_cast<std::size_t>(i)]));
        return frames;
    }

    test_support::TempFolder folder{"streaming-note"};
    std::vector<std::int32_t> samples;
    RefillGate gate; // outlives the engine
    std::unique_ptr<MInstrument> engine;
    MZone* zone = nullptr;
    MDSVoice* voice = nullptr;
};

// The head plays first, then half 0 (no request on entering it), then half 1, which asks for half 0 to
// be refilled with the block after the one half 1 holds.
TEST_F(StreamingNote, RequestsFollowTheHalvesTheVoiceLeaves)
{
    const auto start = getStreamingCounters();
    play();
    renderServed(1);
    EXPECT_EQ(getStreamingCounters().requests - start.requests, 1u);
    EXPECT_EQ(voice->getCurrentHalf(), -1);
    EXPECT_EQ(half(0), sampleFrames(blockLength));
    EXPECT_EQ(half(1), sampleFrames(2 * blockLength));
    EXPECT_EQ(voice->getNextFilePosition(), 3u * blockLength);

    renderServed(blockLength - 2);
    EXPECT_EQ(voice->getCurrentHalf(), -1);
    renderServed(1);
    EXPECT_EQ(voice->getCurrentHalf(), 0);
    EXPECT_EQ(getStreamingCounters().requests - start.requests, 1u);

    renderServed(blockLength);
    EXPECT_EQ(voice->getCurrentHalf(), 1);
    EXPECT_EQ(getStreamingCounters().requests - start.requests, 2u);
    EXPECT_EQ(voice->getRequestedHalf(), 0);
    EXPECT_EQ(half(0), sampleFrames(3 * blockLength));
    EXPECT_EQ(voice->getNextFilePosition(), 4u * blockLength);

    renderServed(blockLength);
    EXPECT_EQ(voice->getCurrentHalf(), 0);
    EXPECT_EQ(voice->getRequestedHalf(), 1);
    EXPECT_EQ(half(1), sampleFrames(4 * blockLength));
    EXPECT_EQ(voice->getNextFilePosition(), 5u * blockLength);

    const auto end = getStreamingCounters();
    EXPECT_EQ(end.requests - start.requests, 3u);
    EXPECT_EQ(end.services - start.services, 3u);
    EXPECT_EQ(end.lateHalves, start.lateHalves);
}

// A loop that ends inside the head: the first refill continues in the loop where the head left it.
TEST_F(StreamingNote, AHeadThatHoldsTheLoopEndContinuesInsideTheLoop)
{
    gate.close();
    play(
        [](MZoneParams& z)
        {
            z.loopMode = 2;
            z.loopStart = 50;
            z.loopEnd = 200;
        });
    render(*engine, 1);
    ASSERT_TRUE(gate.waitUntilHolding());
    EXPECT_EQ(voice->getNextFilePosition(), 50u + (256u - 200u) % 150u);
    gate.open();
    ASSERT_TRUE(waitForRefills(*engine));

    // Half 0 holds the loop from frame 106 on, wrapping at 200 back to 50.
    std::vector<std::int16_t> expected;
    std::uint64_t at = 106;
    for (int i = 0; i < blockLength; ++i)
    {
        expected.push_back(static_cast<std::int16_t>(samples[at]));
        at = at + 1 == 200 ? 50 : at + 1;
    }
    EXPECT_EQ(half(0), expected);
}

// A legato retrigger keeps the voice's stream: no restart, no new request.
TEST_F(StreamingNote, LegatoKeepsTheStream)
{
    play({}, 2);
    renderServed(blockLength + 100);
    const double position = voice->getStreamPosition();
    const auto requests = getStreamingCounters().requests;
    engine->queueMidiMessage(0x90, 62, 127, 0);
    renderServed(1);
    EXPECT_EQ(voice->getNote(), 62);
    EXPECT_TRUE(voice->isActive());
    EXPECT_EQ(streamingVoice(*engine, 1)->isActive(), false);
    EXPECT_GT(voice->getStreamPosition(), position);
    EXPECT_LT(voice->getStreamPosition(), position + 2.0);
    EXPECT_EQ(voice->getCurrentHalf(), 0);
    EXPECT_EQ(getStreamingCounters().requests, requests);
}

// Refills held back: the voice plays what its halves hold (the block from two blocks earlier) and
// counts each late half; the audio thread never waits. A fresh note on the voice whose refill is
// being served waits queued, without blocking, and starts once the refill has let go of the voice.
TEST_F(StreamingNote, LateRefillsPlayStaleDataAndNeverBlockTheAudioThread)
{
    play();
    struct OpenAtExit
    {
        RefillGate& gate;
        ~OpenAtExit() { gate.open(); }
    } openAtExit{gate}; // before the reference engine goes, whose removal waits for the thread
    auto reference = makeEngine({false, true, blockLength, 2});
    addZone(*reference, folder / "zone.wav");
    reference->queueMidiMessage(0x90, 60, 127, 0);

    std::vector<float> streamed, expected;
    std::vector<float> left(100), right(100);
    auto renderBoth = [&](int count)
    {
        renderInto(*engine, left, right);
        streamed.insert(streamed.end(), left.begin(), left.end());
        const auto b = render(*reference, count);
        expected.insert(expected.end(), b[0].begin(), b[0].end());
    };
    streamed.reserve(2000);
    expected.reserve(2000);
    for (int done = 0; done < 900; done += 100)
    {
        renderBoth(100);
        ASSERT_TRUE(waitForRefills(*engine));
    }
    const auto lateBefore = getStreamingCounters().lateHalves;
    gate.close();
    for (int done = 900; done < 1900; done += 100)
    {
        test_support::ScopedAllocationCounter allocations;
        renderInto(*engine, left, right);
        EXPECT_EQ(allocations.allocations(), 0);
        streamed.insert(streamed.end(), left.begin(), left.end());
        const auto b = render(*reference, 100);
        expected.insert(expected.end(), b[0].begin(), b[0].end());
    }
    ASSERT_TRUE(gate.waitUntilHolding());
    EXPECT_EQ(getStreamingCounters().lateHalves - lateBefore, 3u);
    // Blocks up to 1,279 were served in time. Block 4 (from 1,280) and block 5 replay what their halves
    // held, the blocks two earlier; block 6 (from 1,792) finds block 2 still in half 0.
    for (std::size_t s = 0; s < 1280; ++s)
        ASSERT_EQ(streamed[s], expected[s]) << s;
    for (std::size_t s = 1280; s < 1792; ++s)
        ASSERT_EQ(streamed[s], expected[s - std::size_t{2} * blockLength]) << s;
    for (std::size_t s = 1792; s < 1900; ++s)
        ASSERT_EQ(streamed[s], expected[s - std::size_t{4} * blockLength]) << s;

    // The voice stops; a new note on it finds its mutex held by the refill and stays queued.
    voice->stop();
    engine->queueMidiMessage(0x90, 64, 127, 0);
    render(*engine, 100);
    EXPECT_TRUE(voice->isQueued());
    EXPECT_FALSE(voice->isActive());
    gate.open();
    ASSERT_TRUE(waitForRefills(*engine));
    render(*engine, 1);
    ASSERT_TRUE(waitForRefills(*engine));
    EXPECT_TRUE(voice->isActive());
    EXPECT_EQ(voice->getNote(), 64);
    EXPECT_FALSE(voice->isQueued());
}

namespace
{
class PositionedVoice : public MDSVoice
{
public:
    void placeAt(double frames, std::int32_t half)
    {
        streamPosition = frames;
        currentHalf = half;
    }
    std::int16_t* values(int half) { return int16Halves[half].get(); }
};
} // namespace

// Hours of looping put the stream position far beyond 32 bits: the index in the block and the half
// still follow the full position.
TEST(StreamingVoice, PositionsBeyondThirtyTwoBitsFindTheirBlockAndHalf)
{
    test_support::TempFolder folder{"streaming-position"};
    constexpr std::int32_t length = 331;
    writeWav(folder / "zone.wav", noiseSamples(4 * length, 1), 1);
    auto engine = makeEngine({true, true, length, 1});
    MZone* zone = addZone(*engine, folder / "zone.wav");
    PositionedVoice voice;
    voice.allocateStreamBuffers(*engine);
    ASSERT_TRUE(voice.startNote(zone, 60, 127, 0));
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < length; ++i)
            voice.values(half)[i] = static_cast<std::int16_t>(half * 1000 + i);

    const std::uint64_t position = (std::uint64_t{3} << 32) + 12345;
    const auto index = static_cast<int>(position % length);
    const auto half = static_cast<std::int32_t>(((position - length) / length) % 2);
    voice.placeAt(static_cast<double>(position), half);
    float left = 0.0f, right = 0.0f;
    voice.getInterpolatedFrame(0.0, left, right);
    EXPECT_EQ(left, static_cast<float>(half * 1000 + index) / 32768.0f);

    // Stepping to the end of the block enters the other half and asks for this one.
    for (int i = index + 1; i < length; ++i)
        voice.getInterpolatedFrame(0.0, left, right);
    EXPECT_EQ(voice.getCurrentHalf(), 1 - half);
    EXPECT_EQ(voice.getRequestedHalf(), half);
    voice.getInterpolatedFrame(0.0, left, right);
    EXPECT_EQ(left, static_cast<float>((1 - half) * 1000) / 32768.0f);
}

// A chord whose first note finds its voice held by a refill: that note waits queued on the voice, and
// the other notes take other voices, so no note is lost. In mono and legato the last note is the one
// that sounds, as it would without the wait.
TEST(StreamingVoice, AChordWhileARefillHoldsAVoiceLosesNoNote)
{
    const struct
    {
        const char* what;
        std::int32_t voiceMode;
        std::vector<int> soundingNotes; // by voice, -1 for an idle voice
    } cases[] = {
        {"poly", 0, {60, 64, -1}},
        {"mono", 1, {64, -1, -1}},
        {"legato", 2, {64, -1, -1}},
    };
    test_support::TempFolder folder("streaming-chord");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto engine = makeEngineWithConstantZone(1024, 3, folder);
        engine->params.voiceMode = c.voiceMode;
        {
            std::lock_guard<std::mutex> refill(streamingVoice(*engine)->getVoiceMutex());
            engine->queueMidiMessage(0x90, 60, 127, 0);
            engine->queueMidiMessage(0x90, 64, 127, 0);
            render(*engine, 16);
        }
        render(*engine, 16);
        ASSERT_TRUE(waitForRefills(*engine));
        for (int v = 0; v < 3; ++v)
        {
            const MVoice* voice = engine->getVoice(v);
            EXPECT_EQ(voice->isActive() ? voice->getNote() : -1, c.soundingNotes[static_cast<std::size_t>(v)])
                << "voice " << v;
            EXPECT_FALSE(voice->isQueued()) << "voice " << v;
        }
    }
}
