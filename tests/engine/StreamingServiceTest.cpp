#include "tests/engine/StreamingFixture.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/InstrumentFileWriter.h"

#include <atomic>
#include <cstring>
#include <optional>

using namespace streaming_test;

namespace
{
// An engine streaming a long looping note on its own "audio" thread, which lets the refills finish
// after each block (as a real-time thread with enough headroom would find them finished), and strikes
// a fresh note now and then, until stopped.
class StreamingPlayer
{
public:
    explicit StreamingPlayer(const std::filesystem::path& wav)
        : engine(makeEngine({true, true, 1024, 4}))
    {
        addZone(*engine, wav,
                [](MZoneParams& z)
                {
                    z.loopMode = 2;
                    z.loopStart = 3000;
                    z.loopEnd = 9000;
                });
        thread = std::thread([this] { run(); });
    }

    ~StreamingPlayer() { stop(); }
    StreamingPlayer(const StreamingPlayer&) = delete;
    StreamingPlayer& operator=(const StreamingPlayer&) = delete;

    void stop()
    {
        stopRequested.store(true);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{0};
    std::atomic<bool> failed{false};

private:
    void run()
    {
        std::vector<float> left(64), right(64);
        int note = 60;
        while (!stopRequested.load())
        {
            if (blocks.load() % 40 == 0)
            {
                engine->queueMidiMessage(0x80, static_cast<std::uint8_t>(note), 0, 0);
                note = note == 72 ? 60 : note + 1;
                engine->queueMidiMessage(0x90, static_cast<std::uint8_t>(note), 100, 0);
            }
            renderInto(*engine, left, right);
            if (!waitForRefills(*engine))
                failed.store(true);
            blocks.fetch_add(1);
        }
    }

    std::unique_ptr<MInstrument> engine;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
};

// Counts the heap calls of every refill the streaming thread serves. Installed for its lifetime.
class RefillAllocations : public RefillObserver
{
public:
    RefillAllocations() { setRefillObserver(this); }
    ~RefillAllocations() override { setRefillObserver(nullptr); }
    RefillAllocations(const RefillAllocations&) = delete;
    RefillAllocations& operator=(const RefillAllocations&) = delete;

    void refillStarting(const MDSVoice& /*voice*/) override { counter.emplace(); }
    void refillFinished(const MDSVoice& /*voice*/, std::uint64_t /*nanoseconds*/) override
    {
        allocations.fetch_add(counter->allocations());
        counter.reset();
        refills.fetch_add(1);
    }

    std::atomic<long> allocations{0};
    std::atomic<int> refills{0};

private:
    std::optional<test_support::ScopedAllocationCounter> counter; // the streaming thread's
};

void waitForBlocks(const StreamingPlayer& player, int count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (player.blocks.load() < count && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// Two engines are served by the one streaming thread; the second keeps being served once the first
// is gone; the last one stops the thread and a new engine starts it again.
TEST(StreamingService, OneThreadServesEveryEngineAndOutlivesAllButTheLast)
{
    test_support::TempFolder folder{"streaming-engines"};
    writeWav(folder / "zone.wav", noiseSamples(40 * 256, 2), 2);
    const auto starts = getStreamThreadStartCount();
    auto first = makeEngine({true, true, 256, 2});
    auto second = makeEngine({true, true, 256, 2});
    addZone(*first, folder / "zone.wav");
    addZone(*second, folder / "zone.wav");
    EXPECT_EQ(getStreamThreadStartCount(), starts + 1);
    const auto lateBefore = getStreamingCounters().lateHalves;

    first->queueMidiMessage(0x90, 60, 127, 0);
    second->queueMidiMessage(0x90, 60, 127, 0);
    for (int done = 0; done < 8 * 256; done += 64)
    {
        const auto a = render(*first, 64);
        const auto b = render(*second, 64);
        ASSERT_TRUE(waitForRefills(*first));
        ASSERT_TRUE(waitForRefills(*second));
        ASSERT_EQ(a, b) << done;
    }
    EXPECT_GT(streamingVoice(*second)->getStreamPosition(), 7.0 * 256);

    first.reset();
    EXPECT_TRUE(isStreamThreadRunning());
    const auto before = getStreamingCounters();
    for (int done = 0; done < 8 * 256; done += 64)
    {
        render(*second, 64);
        ASSERT_TRUE(waitForRefills(*second));
    }
    const auto after = getStreamingCounters();
    EXPECT_GE(after.services - before.services, 7u);
    EXPECT_EQ(after.lateHalves, lateBefore);

    second.reset();
    EXPECT_FALSE(isStreamThreadRunning());
    MInstrument third;
    EXPECT_TRUE(isStreamThreadRunning());
    EXPECT_EQ(getStreamThreadStartCount(), starts + 2);
}

// A thousand engines come and go (each waking the thread) while another one streams.
TEST(StreamingService, EnginesComeAndGoWhileAnotherStreams)
{
    test_support::TempFolder folder{"streaming-churn"};
    writeWav(folder / "zone.wav", noiseSamples(12000, 2), 2);
    StreamingPlayer player(folder / "zone.wav");
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        MInstrument engine;
        if (auto* voice = streamingVoice(engine); voice != nullptr)
            voice->requestRefill(cycle % 2);
    }
    waitForBlocks(player, 200);
    player.stop();
    EXPECT_FALSE(player.failed.load());
    EXPECT_GE(player.blocks.load(), 200);
}

// One engine loads instruments (rebuilding its voices and zones under its service lock, with refills
// of its previous note still pending) while another streams: the thread skips the loading engine and
// keeps serving the other.
TEST(StreamingService, LoadingOneEngineDoesNotStallAnotherOne)
{
    test_support::TempFolder folder{"streaming-load"};
    writeWav(folder / "zone.wav", noiseSamples(12000, 2), 2);
    test_support::InstrumentFile file;
    file.embeddedSamples = 0;
    file.params.requestedStreamingEnabled = 1;
    file.params.requestedStream16Bit = 1;
    file.params.requestedStreamBufferLength = 1024;
    file.params.requestedVoiceCount = 4;
    auto& group = file.addGroup("G");
    group.record.active = 1;
    for (int i = 0; i < 3; ++i)
        group.addZone((folder / "zone.wav").string()).record.release = 0.0f;
    file.writeTo(folder / "streamed.zrk");

    StreamingPlayer player(folder / "zone.wav");
    auto loading = makeEngine({true, true, 1024, 4});
    std::vector<float> left(64), right(64);
    for (int load = 0; load < 20; ++load)
    {
        ASSERT_TRUE(loading->loadInstrument((folder / "streamed.zrk").string()));
        ASSERT_EQ(loading->getNumGroups(), 1);
        ASSERT_NE(streamingVoice(*loading), nullptr);
        loading->queueMidiMessage(0x90, static_cast<std::uint8_t>(60 + load % 12), 127, 0);
        renderInto(*loading, left, right); // the note's head; its refill may still be pending
    }
    const int blocksDuringLoads = player.blocks.load();
    waitForBlocks(player, blocksDuringLoads + 50);
    player.stop();
    EXPECT_FALSE(player.failed.load());
    EXPECT_GE(player.blocks.load(), blocksDuringLoads + 50);
}

// Refills allocate nothing, a note's first included: the block a refill reads into is the engine's,
// made with its voices, and the conversion area through which float halves read 16-bit records is
// the streaming thread's, made before it started.
TEST(StreamingService, RefillsAllocateNothing)
{
    test_support::TempFolder folder{"streaming-allocations"};
    for (const bool int16Halves : {true, false})
    {
        test_support::InstrumentFile file;
        file.params.requestedStreamingEnabled = 1;
        file.params.requestedStream16Bit = int16Halves ? 1 : 0;
        file.params.requestedStreamBufferLength = 1024;
        file.params.requestedVoiceCount = 2;
        auto& group = file.addGroup("G");
        group.record.active = 1;
        std::vector<float> noise;
        for (const std::int32_t value : noiseSamples(6000, 2))
            noise.push_back(static_cast<float>(value) / 32768.0f);
        auto record = test_support::SampleRecord::stereo(noise);
        record.sampleFormat = 2;
        auto& zone = group.addZone("noise", record).record;
        zone.release = 0.0f;
        zone.loopMode = 2;
        zone.loopStart = 2000;
        zone.loopEnd = 5000;
        file.writeTo(folder / "embedded.zrk");

        auto engine = makeEngine({true, int16Halves, 1024, 2});
        ASSERT_TRUE(engine->loadInstrument((folder / "embedded.zrk").string()));
        RefillAllocations counted;
        engine->queueMidiMessage(0x90, 60, 127, 0);
        for (int done = 0; done < 10 * 1024; done += 512)
        {
            render(*engine, 512);
            ASSERT_TRUE(waitForRefills(*engine));
        }
        EXPECT_GE(counted.refills.load(), 8) << int16Halves;
        EXPECT_EQ(counted.allocations.load(), 0) << int16Halves;
    }
}
