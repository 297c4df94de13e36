#pragma once

// Engines with streaming voices (or in-memory ones, as a reference) whose zones come from WAV files
// written for the test, a way to let the streaming thread catch up between rendered blocks, and an
// observer that can hold refills back.

#include "engine/MDSVoice.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/StreamingThread.h"
#include "tests/engine/FullRangeZone.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace streaming_test
{

struct EngineSettings
{
    bool streaming = true;
    bool int16 = true;
    std::int32_t bufferLength = 256;
    std::int32_t voiceCount = 1;
};

// An engine with one active group and the given settings in use.
inline std::unique_ptr<MInstrument> makeEngine(const EngineSettings& settings)
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    auto engine = std::make_unique<MInstrument>();
    engine->params.streamingEnabled = settings.streaming ? 1 : 0;
    engine->params.stream16Bit = settings.int16 ? 1 : 0;
    engine->params.streamBufferLength = settings.bufferLength;
    engine->params.voiceCount = settings.voiceCount;
    engine->buildVoices();
    engine->setSampleRate(44100.0f);
    engine->clear();
    engine->updateParams();
    engine->activateGroup(engine->createGroup("G"));
    return engine;
}

// Deterministic 16-bit noise, interleaved, whose last four frames are silent (so that reads past the
// end give the same zeros in memory and from disk).
inline std::vector<std::int32_t> noiseSamples(int frames, int channels, std::uint32_t seed = 1)
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(frames * channels), 0);
    for (int i = 0; i < (frames - 4) * channels; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((seed >> 16) % 40001u) - 20000;
    }
    return values;
}

inline void writeWav(const std::filesystem::path& path, const std::vector<std::int32_t>& values, int channels,
                     int rate = 44100)
{
    test_support::WavBuilder()
        .channels(static_cast<std::uint16_t>(channels))
        .sampleRate(static_cast<std::uint32_t>(rate))
        .samples(values)
        .writeTo(path);
}

// A zone over every key and velocity (root key 60, attack and release 0) of the engine's first group.
inline MZone* addZone(MInstrument& engine, const std::filesystem::path& path,
                      const std::function<void(MZoneParams&)>& edit = {})
{
    auto zone = std::make_unique<MZone>(engine, path.string(), nullptr, 0);
    EXPECT_TRUE(zone->isLoaded());
    MZoneParams& z = zone->params;
    test_support::makeFullRangeZone(z);
    if (edit)
        edit(z);
    zone->prepareAfterLoad();
    zone->updateDerived();
    MZone* raw = zone.get();
    engine.getGroup(0)->addZone(std::move(zone));
    return raw;
}

// A streaming engine (16-bit halves of `bufferLength` frames) with one constant mono zone over every
// key, read from a WAV file in `folder`.
inline std::unique_ptr<MInstrument> makeEngineWithConstantZone(std::int32_t bufferLength,
                                                               std::int32_t voiceCount,
                                                               const test_support::TempFolder& folder)
{
    auto engine = makeEngine({.bufferLength = bufferLength, .voiceCount = voiceCount});
    writeWav(folder / "constant.wav", std::vector<std::int32_t>(5000, 16384), 1);
    addZone(*engine, folder / "constant.wav");
    return engine;
}

inline MDSVoice* streamingVoice(const MInstrument& engine, int index = 0)
{
    return dynamic_cast<MDSVoice*>(engine.getVoice(index));
}

// Waits until no streaming voice of the engine has a refill pending (false after a long safety limit,
// so that a fault fails the test instead of hanging it).
inline bool waitForRefills(const MInstrument& engine)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;)
    {
        bool pending = false;
        for (int i = 0; i < engine.getNumVoices(); ++i)
            if (const MDSVoice* voice = streamingVoice(engine, i); voice != nullptr)
                pending = pending || voice->getPendingRefills() > 0;
        if (!pending)
            return true;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Renders into two channel buffers of equal length (allocating nothing itself).
inline void renderInto(MInstrument& engine, std::vector<float>& left, std::vector<float>& right)
{
    float* pointers[2] = {left.data(), right.data()};
    engine.render(pointers, 2, static_cast<int>(left.size()));
}

// One rendered stereo block.
inline std::vector<std::vector<float>> render(MInstrument& engine, int samples)
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(samples), 0.0f));
    renderInto(engine, channels[0], channels[1]);
    return channels;
}

// Holds every refill at its start while closed. Installed for its lifetime; destroy the engines first.
class RefillGate : public RefillObserver
{
public:
    RefillGate() { setRefillObserver(this); }
    ~RefillGate() override
    {
        open();
        setRefillObserver(nullptr);
    }
    RefillGate(const RefillGate&) = delete;
    RefillGate& operator=(const RefillGate&) = delete;

    void refillStarting(const MDSVoice& /*voice*/) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        changed.notify_all();
        // A safety limit, so that a test that forgets to open the gate fails instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return isOpen; });
        --held;
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        isOpen = false;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        isOpen = true;
        changed.notify_all();
    }
    // Waits until the streaming thread is held at the gate.
    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return held > 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool isOpen = true;
    int held = 0;
};

} // namespace streaming_test
