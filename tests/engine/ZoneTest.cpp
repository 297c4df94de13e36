#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using test_support::WavBuilder;

struct SampleMode
{
    bool streaming;
    bool int16;
    std::int32_t blockFrames = 64;
};

// An engine whose in-use settings give zones the wanted sample mode.
void setMode(MInstrument& engine, SampleMode mode)
{
    engine.params.streamingEnabled = mode.streaming ? 1 : 0;
    engine.params.stream16Bit = mode.int16 ? 1 : 0;
    engine.params.streamBufferLength = mode.blockFrames;
}

// 16-bit values that encode the frame: left = index + 1, right = -(index + 1).
std::vector<std::int32_t> indexedFrames(int frames, int channels)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < frames; ++i)
    {
        values.push_back(i + 1);
        if (channels == 2)
            values.push_back(-(i + 1));
    }
    return values;
}

constexpr float unit = 1.0f / 32768.0f;

class ZoneTest : public testing::Test
{
protected:
    test_support::TempFolder folder{"zone-test"};
    MInstrument engine;

    std::string writeWav(const std::string& name, int frames, int channels,
                         const std::vector<test_support::WavLoop>& loops = {})
    {
        WavBuilder builder;
        builder.channels(static_cast<std::uint16_t>(channels)).samples(indexedFrames(frames, channels));
        if (!loops.empty())
            builder.smpl(64, loops);
        const auto path = folder / name;
        builder.writeTo(path);
        return path.string();
    }

    std::unique_ptr<MZone> openZone(const std::string& path)
    {
        auto zone = std::make_unique<MZone>(engine);
        EXPECT_TRUE(zone->openSample(path, nullptr, 0));
        return zone;
    }
};

// In memory every frame of the file is held, in the sample width of the instrument; the mono
// sample gives its value on both sides and 16-bit values are scaled by 2^-15.
TEST_F(ZoneTest, InMemoryLayoutAndFramesForEveryWidthAndChannelCount)
{
    for (const bool int16 : {true, false})
        for (const int channels : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << "int16 " << int16 << " channels " << channels);
            setMode(engine, {false, int16});
            auto zone = openZone(writeWav("s.wav", 10, channels));
            EXPECT_TRUE(zone->isLoaded());
            EXPECT_EQ(zone->getNumChannels(), channels);
            EXPECT_EQ(zone->isMonoSample(), channels == 1);
            EXPECT_EQ(zone->getHeldFrames(), 10u);
            EXPECT_EQ(zone->getInt16Samples() != nullptr, int16);
            EXPECT_EQ(zone->getFloatSamples() != nullptr, !int16);
            const std::size_t frame3 = static_cast<std::size_t>(channels) * 3; // first channel
            if (int16)
                EXPECT_EQ(zone->getInt16Samples()[frame3], 4);
            else
                EXPECT_EQ(zone->getFloatSamples()[frame3], 4 * unit);

            for (std::uint64_t i = 0; i < 10; ++i)
            {
                float left = 0, right = 0;
                zone->getFrame(i, left, right);
                EXPECT_EQ(left, static_cast<float>(i + 1) * unit);
                EXPECT_EQ(right, (channels == 1 ? 1.0f : -1.0f) * static_cast<float>(i + 1) * unit);
            }
            float left = 0, right = 0;
            zone->getFrame(1000000, left, right); // clamped to the last frame
            EXPECT_EQ(left, 10 * unit);
        }
}

// Open takes the end, loop and root key from the file; the head of a streaming zone holds exactly
// one block, clamped reads return its last frame.
TEST_F(ZoneTest, OpenTakesDefaultsFromTheFileAndStreamingHoldsTheHead)
{
    setMode(engine, {true, true, 16});
    auto zone = openZone(writeWav("loop.wav", 100, 2, {{20, 60}}));
    EXPECT_EQ(zone->params.end, 99u);
    EXPECT_EQ(zone->params.loopMode, 2);
    EXPECT_EQ(zone->params.loopStart, 20u);
    EXPECT_EQ(zone->params.loopEnd, 60u);
    EXPECT_EQ(zone->params.rootKey, 64);
    EXPECT_EQ(zone->params.release, 100.0f);
    EXPECT_EQ(zone->getHeldFrames(), 16u);
    float left = 0, right = 0;
    zone->getFrame(15, left, right);
    EXPECT_EQ(left, 16 * unit);
    zone->getFrame(16, left, right);
    EXPECT_EQ(left, 16 * unit);

    auto plain = openZone(writeWav("plain.wav", 50, 1));
    EXPECT_EQ(plain->params.loopMode, 0);
    EXPECT_EQ(plain->params.loopStart, 0u);
    EXPECT_EQ(plain->params.loopEnd, 49u);
    EXPECT_EQ(plain->params.rootKey, 0);
}

// A zone without a sample reads silence; a sample that does not open leaves the zone unloaded.
TEST_F(ZoneTest, MissingSampleLeavesTheZoneEmptyAndSilent)
{
    auto zone = std::make_unique<MZone>(engine, (folder / "absent.wav").string(), nullptr, 0);
    EXPECT_FALSE(zone->isLoaded());
    EXPECT_EQ(zone->getHeldFrames(), 0u);
    float left = 1, right = 1;
    zone->getFrame(0, left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}

// Frame positions are clamped in a fixed order; samples shorter than two frames count as two.
TEST_F(ZoneTest, PrepareAfterLoadClampTable)
{
    struct Case
    {
        int frames;
        std::uint64_t start, end, loopStart, loopEnd;
        std::uint64_t expectedStart, expectedEnd, expectedLoopStart, expectedLoopEnd;
    };
    constexpr std::uint64_t max = UINT64_MAX;
    const Case cases[] = {
        {100, 0, 0, 0, 0, 0, 1, 0, 1},        {100, 500, 1000, 0, 2000, 98, 99, 98, 99},
        {100, 0, 99, 50, 50, 0, 99, 49, 50},  {100, 10, 80, 5, 90, 10, 80, 10, 80},
        {100, 60, 80, 0, 50, 60, 80, 49, 50}, {100, max, max, max, max, 98, 99, 98, 99},
        {100, 5, 5, 5, 5, 4, 5, 4, 5},        {1, 0, max, 0, max, 0, 1, 0, 1},
        {0, max, max, max, max, 0, 1, 0, 1},
    };
    for (const bool streaming : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "frames " << c.frames << " start " << c.start << " end " << c.end);
            setMode(engine, {streaming, true, 16});
            auto zone = openZone(writeWav("c.wav", c.frames, 1));
            zone->params.start = c.start;
            zone->params.end = c.end;
            zone->params.loopStart = c.loopStart;
            zone->params.loopEnd = c.loopEnd;
            zone->params.loopMode = 2;
            EXPECT_TRUE(zone->prepareAfterLoad());
            EXPECT_EQ(zone->params.start, c.expectedStart);
            EXPECT_EQ(zone->params.end, c.expectedEnd);
            EXPECT_EQ(zone->params.loopStart, c.expectedLoopStart);
            EXPECT_EQ(zone->params.loopEnd, c.expectedLoopEnd);
            EXPECT_EQ(zone->getHeldFrames(), streaming ? 16u : std::max<std::uint64_t>(c.frames, 2));
            if (!streaming)
            {
                float left = 1, right = 1;
                zone->getFrame(1, left, right); // the padding of short samples is silence
                EXPECT_EQ(left, c.frames >= 2 ? 2 * unit : 0.0f);
            }
        }
}

// The file frame behind each stream frame: loops laid end to end, a start past the loop end folded
// into the loop, frames past the file silent. A block that reaches the loop end continues at the loop
// start.
struct StreamModel
{
    std::uint64_t fileFrames, loopStart, loopEnd;
    bool looping;

    std::vector<std::int64_t> frames(std::uint64_t position, std::uint64_t count, std::uint64_t& next) const
    {
        const std::uint64_t length = loopEnd - loopStart;
        if (looping && position > loopEnd)
            position = loopStart + (position - loopEnd) % length;
        std::vector<std::int64_t> out;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (looping && position == loopEnd)
                position = loopStart;
            out.push_back(position < fileFrames ? static_cast<std::int64_t>(position) : -1);
            ++position;
        }
        next = looping && position == loopEnd ? loopStart : position;
        return out;
    }
};

// streamRead frame by frame on samples whose values encode the frame index, for both widths and
// channel counts, against the model above.
TEST_F(ZoneTest, StreamReadLaysOutLoopsFrameByFrame)
{
    struct Case
    {
        int frames, block;
        int loopMode;
        std::uint64_t loopStart, loopEnd, position;
    };
    const Case cases[] = {
        {50000, 44100, 2, 10000, 30000, 29000}, // 1,000 to the loop end, two passes, 3,100 more
        {50000, 4096, 2, 10000, 30000, 100},    // inside the loop, no wrap
        {50000, 4096, 2, 10000, 12000, 45000},  // start past the loop end: folded into the loop
        {3000, 4096, 2, 5, 6, 0},               // a loop of one frame
        {3000, 4096, 2, 2998, 2999, 2999},      // at the loop end exactly
        {50000, 4096, 2, 10000, 14096, 14096},  // a loop of one block, at its end: one pass
        {50000, 4096, 2, 10000, 14096, 10000},  // the same loop from its start: the same pass
        {100, 64, 0, 0, 99, 80},                // no loop: the rest of the file, then silence
        {100, 64, 1, 10, 20, 15},               // one-shot zones do not loop
        {100, 64, 7, 10, 20, 15},               // every mode from 2 up loops
    };
    for (const bool int16 : {true, false})
        for (const int channels : {1, 2})
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message()
                             << "int16 " << int16 << " channels " << channels << " frames " << c.frames
                             << " loop " << c.loopStart << ".." << c.loopEnd << " at " << c.position);
                setMode(engine, {true, int16, c.block});
                auto zone = openZone(writeWav("s.wav", c.frames, channels));
                zone->params.loopMode = c.loopMode;
                zone->params.loopStart = c.loopStart;
                zone->params.loopEnd = c.loopEnd;
                zone->params.end = static_cast<std::uint64_t>(c.frames - 1);
                ASSERT_TRUE(zone->prepareAfterLoad());

                const std::size_t values =
                    static_cast<std::size_t>(c.block) * static_cast<std::size_t>(channels);
                std::vector<std::int16_t> ints(values + 1, 111);
                std::vector<float> floats(values + 1, 111.0f);
                const std::uint64_t next = int16 ? zone->streamRead(c.position, ints.data())
                                                 : zone->streamRead(c.position, floats.data());
                EXPECT_EQ(int16 ? ints[values] : floats[values], 111) << "written past the block";

                std::uint64_t expectedNext = 0;
                const StreamModel model{static_cast<std::uint64_t>(c.frames), c.loopStart, c.loopEnd,
                                        c.loopMode >= 2};
                const auto expected =
                    model.frames(c.position, static_cast<std::uint64_t>(c.block), expectedNext);
                if (c.loopMode >= 2)
                    EXPECT_EQ(next, expectedNext);
                else
                    EXPECT_EQ(next, std::min<std::uint64_t>(c.position + c.block, c.frames));
                // Sample values back in 16-bit units.
                auto valueAt = [&](std::size_t index)
                { return int16 ? static_cast<float>(ints[index]) : floats[index] * 32768.0f; };
                const auto stride = static_cast<std::size_t>(channels);
                for (std::size_t i = 0; i < expected.size(); ++i)
                {
                    const float want = expected[i] < 0 ? 0.0f : static_cast<float>(expected[i] + 1);
                    ASSERT_EQ(valueAt(i * stride), want) << "stream frame " << i;
                    ASSERT_EQ(valueAt(i * stride + stride - 1), channels == 2 ? -want : want)
                        << "last channel of stream frame " << i;
                }
            }
}

// With a crossfade the last frames of every segment that ends at the loop end fade into the frames
// before loopStart, channel by channel; a mono zone fades its one channel. The head is laid out the
// same way, pre-loop frames included.
TEST_F(ZoneTest, CrossfadeFadesIntoThePreLoopFramesPerChannel)
{
    constexpr std::uint64_t loopStart = 6000, loopEnd = 8000, length = loopEnd - loopStart;
    constexpr int block = 4096, fade = 4800;
    for (const bool int16 : {true, false})
        for (const int channels : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << "int16 " << int16 << " channels " << channels);
            setMode(engine, {true, int16, block});
            auto zone = openZone(writeWav("x.wav", 10000, channels));
            zone->params.loopMode = 2;
            zone->params.crossfadeMode = 1;
            zone->params.start = loopStart;
            zone->params.loopStart = loopStart;
            zone->params.loopEnd = loopEnd;
            ASSERT_TRUE(zone->prepareAfterLoad());

            std::vector<std::int16_t> ints(static_cast<std::size_t>(block * channels));
            std::vector<float> floats(ints.size());
            const std::uint64_t next =
                int16 ? zone->streamRead(loopStart, ints.data()) : zone->streamRead(loopStart, floats.data());
            EXPECT_EQ(next, loopStart + (block - 2 * length));

            auto fileValue = [&](std::uint64_t frame, int channel)
            {
                const float v = static_cast<float>(frame + 1);
                return channel == 0 ? v : -v;
            };
            for (std::uint64_t s = 0; s < static_cast<std::uint64_t>(block); ++s)
            {
                const std::uint64_t inPass = s % length;
                const bool faded = s < 2 * length; // both the first segment and the whole pass
                for (int channel = 0; channel < channels; ++channel)
                {
                    const float own = fileValue(loopStart + inPass, channel);
                    float want = int16 ? own : own * unit;
                    if (faded)
                    {
                        const float t = static_cast<float>(inPass) / static_cast<float>(length);
                        const float pre = fileValue(loopStart - fade + (fade - length + inPass), channel);
                        want = int16 ? static_cast<float>(static_cast<std::int16_t>(
                                           static_cast<float>(static_cast<std::int32_t>(own * (1.0f - t))) +
                                           t * (pre * unit * 32768.0f)))
                                     : (own * unit) * (1.0f - t) + t * (pre * unit);
                    }
                    const std::size_t at =
                        s * static_cast<std::uint64_t>(channels) + static_cast<std::uint64_t>(channel);
                    const float got = int16 ? static_cast<float>(ints[at]) : floats[at];
                    ASSERT_EQ(got, want) << "stream frame " << s << " channel " << channel;
                }
            }

            // The head from `start` is the same block.
            for (std::uint64_t s = 0; s < static_cast<std::uint64_t>(block); s += 7)
            {
                float left = 0, right = 0;
                zone->getFrame(s, left, right);
                const std::size_t at = s * static_cast<std::uint64_t>(channels);
                const float want = int16 ? static_cast<float>(ints[at]) * unit : floats[at];
                ASSERT_EQ(left, want) << s;
            }
        }
}

// A loop exactly one block long (a one-second loop at 44.1 kHz with the default block): whether a
// block starts at the loop start (and ends on the loop end) or at the loop end, it is one whole pass
// whose last min(L, X) frames fade toward the X frames before loopStart, for crossfades shorter and
// longer than the loop, and the next block starts at loopStart: every jump back is faded. Expected
// values follow the fade formula on the file's own values.
TEST_F(ZoneTest, ALoopOfOneBlockFadesEveryPass)
{
    constexpr std::uint64_t block = 44100, loopStart = 48000, loopEnd = loopStart + block;
    constexpr int fileFrames = static_cast<int>(loopEnd) + 100;
    auto fileValue = [](std::uint64_t frame, int channel)
    {
        return channel == 0 ? static_cast<std::int32_t>(frame * 37 % 60001) - 30000
                            : static_cast<std::int32_t>(frame * 53 % 50001) - 25000;
    };
    std::vector<std::int32_t> values;
    for (int i = 0; i < fileFrames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            values.push_back(fileValue(static_cast<std::uint64_t>(i), channel));
    const auto path = folder / "long.wav";
    WavBuilder().channels(2).samples(values).writeTo(path);

    const struct
    {
        std::int32_t mode;
        std::uint64_t fadeLength;
    } cases[] = {{2, 9600}, {3, 48000}};
    for (const bool int16 : {true, false})
        for (const auto& c : cases)
            for (const std::uint64_t position : {loopStart, loopEnd})
            {
                SCOPED_TRACE(testing::Message()
                             << "int16 " << int16 << " crossfade mode " << c.mode << " at " << position);
                setMode(engine, {true, int16, static_cast<std::int32_t>(block)});
                auto zone = openZone(path.string());
                zone->params.loopMode = 2;
                zone->params.crossfadeMode = c.mode;
                zone->params.loopStart = loopStart;
                zone->params.loopEnd = loopEnd;
                ASSERT_TRUE(zone->prepareAfterLoad());

                std::vector<std::int16_t> ints(block * 2);
                std::vector<float> floats(ints.size());
                const std::uint64_t next = int16 ? zone->streamRead(position, ints.data())
                                                 : zone->streamRead(position, floats.data());
                EXPECT_EQ(next, loopStart);

                const std::uint64_t fade = std::min(block, c.fadeLength);
                for (std::uint64_t s = 0; s < block; ++s)
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        const auto own = static_cast<float>(fileValue(loopStart + s, channel));
                        float want = int16 ? own : own * unit;
                        if (s >= block - fade)
                        {
                            const std::uint64_t i = s - (block - fade);
                            const float t = static_cast<float>(i) / static_cast<float>(fade);
                            const std::uint64_t k = c.fadeLength - fade + i;
                            const float pre =
                                static_cast<float>(fileValue(loopStart - c.fadeLength + k, channel)) * unit;
                            want = int16
                                       ? static_cast<float>(static_cast<std::int16_t>(
                                             static_cast<float>(static_cast<std::int32_t>(own * (1.0f - t))) +
                                             t * (pre * 32768.0f)))
                                       : (own * unit) * (1.0f - t) + t * pre;
                        }
                        const std::size_t at = s * 2 + static_cast<std::size_t>(channel);
                        const float got = int16 ? static_cast<float>(ints[at]) : floats[at];
                        ASSERT_EQ(got, want) << "stream frame " << s << " channel " << channel;
                    }
            }
}

// Reading frames is what the audio thread does with a zone: no allocation.
TEST_F(ZoneTest, GetFrameAllocatesNothing)
{
    setMode(engine, {false, false});
    auto zone = openZone(writeWav("a.wav", 1000, 2));
    test_support::ScopedAllocationCounter counter;
    float sum = 0;
    for (std::uint64_t i = 0; i < 2000; ++i)
    {
        float left = 0, right = 0;
        zone->getFrame(i, left, right);
        sum += left + right;
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(sum, 0.0f);
}

} // namespace
