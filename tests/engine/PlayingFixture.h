#pragma once

// An engine with in-memory voices and zones made from WAV files written for the test, a fake clock,
// a delegate that counts its calls and a render helper.

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "platform/EngineClock.h"
#include "tests/engine/FullRangeZone.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playing_test
{

inline double fakeNowMs = 0.0;
inline double fakeClock()
{
    return fakeNowMs;
}

class CountingDelegate : public ZRKDelegate
{
public:
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override { ++activeGroupChanges; }
    void locateMissingSample(const std::string&, char*) override {}
    void parametersChanged() override { ++parameterChanges; }

    // Called from the audio thread and the test's own threads.
    std::atomic<int> activeGroupChanges{0};
    std::atomic<int> parameterChanges{0};
};

// Channel buffers of one rendered block.
struct Block
{
    std::vector<std::vector<float>> channels;
    const std::vector<float>& operator[](int c) const { return channels[static_cast<std::size_t>(c)]; }
};

// A constant 16-bit mono sample of `frames` frames at `value` (16384 is 0.5).
inline std::vector<std::int32_t> constantSamples(int frames, int value = 16384)
{
    return std::vector<std::int32_t>(static_cast<std::size_t>(frames), value);
}

// A 16-bit mono sine of `cycles` whole cycles per `period` frames, repeated over `frames` frames.
inline std::vector<std::int32_t> sineSamples(int frames, double period, double amplitude = 16000.0)
{
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::lround(amplitude * std::sin(2.0 * M_PI * i / period)));
    return samples;
}

// Index of the first sample whose magnitude is above `threshold`, or -1.
inline int firstNonZero(const std::vector<float>& samples, float threshold = 0.0f)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold)
            return static_cast<int>(i);
    return -1;
}

// Frequency of a signal by counting rising zero crossings between the first and the last one.
inline double measuredFrequency(const std::vector<float>& samples, double rate)
{
    int first = -1, crossings = 0;
    double firstAt = 0.0, lastAt = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0)
            {
                first = static_cast<int>(i);
                firstAt = at;
            }
            lastAt = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (lastAt - firstAt);
}

class PlayingFixture : public ::testing::Test
{
protected:
    explicit PlayingFixture(int voiceCount = 8)
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();
        fakeNowMs = 1000.0;
        platform::setEngineClockForTesting(&fakeClock);
        engine = std::make_unique<MInstrument>();
        engine->params.streamingEnabled = 0;
        engine->params.stream16Bit = 1;
        engine->params.voiceCount = voiceCount;
        engine->buildVoices();
        engine->setSampleRate(44100.0f);
        engine->clear();
        engine->updateParams();
        engine->setDelegate(&delegate);
    }

    ~PlayingFixture() override
    {
        engine.reset();
        platform::setEngineClockForTesting(nullptr);
    }

    // An active group (switch "always") with the given name.
    MGroup* addGroup(const std::string& name = "G", bool activate = true)
    {
        MGroup* group = engine->createGroup(name);
        if (activate)
            engine->activateGroup(group);
        return group;
    }

    // A zone over every key and velocity, root key 60, attack 0, the given release, from a 16-bit
    // WAV of the given samples; `edit` changes the record before the zone joins the group.
    MZone* addZone(MGroup* group, const std::vector<std::int32_t>& samples,
                   const std::function<void(MZoneParams&)>& edit = {}, int channels = 1, int rate = 44100)
    {
        const auto path = folder / ("zone" + std::to_string(zoneCount++) + ".wav");
        test_support::WavBuilder()
            .channels(static_cast<std::uint16_t>(channels))
            .sampleRate(static_cast<std::uint32_t>(rate))
            .samples(samples)
            .writeTo(path);
        auto zone = std::make_unique<MZone>(*engine, path.string(), nullptr, 0);
        EXPECT_TRUE(zone->isLoaded());
        MZoneParams& z = zone->params;
        test_support::makeFullRangeZone(z);
        if (edit)
            edit(z);
        zone->prepareAfterLoad();
        MZone* raw = zone.get();
        group->addZone(std::move(zone));
        return raw;
    }

    Block render(int samples, int channels = 2)
    {
        Block block;
        block.channels.assign(static_cast<std::size_t>(channels),
                              std::vector<float>(static_cast<std::size_t>(samples), 0.0f));
        std::vector<float*> pointers;
        for (auto& channel : block.channels)
            pointers.push_back(channel.data());
        engine->render(pointers.data(), channels, samples);
        return block;
    }

    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t offset = 0)
    {
        engine->queueMidiMessage(status, data1, data2, offset);
    }

    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < engine->getNumVoices(); ++i)
            count += engine->getVoice(i)->isActive() ? 1 : 0;
        return count;
    }

    test_support::TempFolder folder{"playing-test"};
    CountingDelegate delegate;
    std::unique_ptr<MInstrument> engine;
    int zoneCount = 0;
};

} // namespace playing_test
