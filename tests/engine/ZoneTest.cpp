#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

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
            if (int16)
                EXPECT_EQ(zone->getInt16Samples()[channels * 3], 4); // frame 3, first channel
            else
                EXPECT_EQ(zone->getFloatSamples()[channels * 3], 4 * unit);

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

} // namespace
