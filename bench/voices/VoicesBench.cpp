// Cost of rendering sustained voices: in memory (stereo or mono) or streamed from disk (stereo),
// looping 16-bit samples, optimal 4-point interpolation, pitch LFO on, 48 kHz, 256-sample blocks into 32
// output channels, effects off. The loop is long, or short and from frame 0 (a wrap every few runs of
// samples, reading the loop's end before frame 0). Counters: ns_per_voice_sample (seconds per voice and
// output sample, shown with its SI prefix) and realtime_voices (voices one core renders in real time).
// FluidSynth renders the same number of sustained voices offline, reverb and chorus off, for comparison.

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#if VOICES_BENCH_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr int outputChannels = 32;
constexpr float sampleRate = 48000.0f;
constexpr int zonesPerNote = 4;

void putLittle(std::FILE* file, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

// A two-second 16-bit WAV of two detuned sines (stereo), or of the first (mono).
std::filesystem::path writeSample(int channels)
{
    auto path =
        std::filesystem::temp_directory_path() / ("voices-bench-sample-" + std::to_string(channels) + ".wav");
    constexpr std::uint32_t frames = 96000;
    const auto frameBytes = static_cast<std::uint32_t>(2 * channels);
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr)
        return {};
    std::fwrite("RIFF", 1, 4, file);
    putLittle(file, 36 + frames * frameBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    putLittle(file, 16, 4);
    putLittle(file, 1, 2);
    putLittle(file, static_cast<std::uint32_t>(channels), 2);
    putLittle(file, 48000, 4);
    putLittle(file, 48000 * frameBytes, 4);
    putLittle(file, frameBytes, 2);
    putLittle(file, 16, 2);
    std::fwrite("data", 1, 4, file);
    putLittle(file, frames * frameBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        putLittle(
            file,
            static_cast<std::uint16_t>(static_cast<std::int16_t>(8000.0 * std::sin(2 * M_PI * 261.6 * t))),
            2);
        if (channels == 2)
            putLittle(file,
                      static_cast<std::uint16_t>(
                          static_cast<std::int16_t>(8000.0 * std::sin(2 * M_PI * 262.4 * t))),
                      2);
    }
    std::fclose(file);
    return path;
}

struct Loop
{
    std::uint64_t start;
    std::uint64_t end;
};
constexpr Loop longLoop{4800, 91200};
constexpr Loop shortLoopFromFirstFrame{0, 480};

struct EngineSetup
{
    std::unique_ptr<MInstrument> engine;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> outputs;

    explicit EngineSetup(int voiceCount, bool streaming = false, int channels = 2, Loop loop = longLoop)
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();
        engine = std::make_unique<MInstrument>();
        MInstrumentParams& p = engine->params;
        p.streamingEnabled = streaming ? 1 : 0;
        p.streamBufferLength = 48000; // streamed: one second per half
        p.stream16Bit = 1;
        p.voiceCount = voiceCount;
        engine->buildVoices();
        engine->setSampleRate(sampleRate);
        engine->clear();
        p.interpolationMode = 2;
        p.lfoTarget = 1;
        p.lfoDepth = 0.2f;
        p.lfoRate = 5.0f;
        p.filterType = 0;
        engine->updateParams();

        MGroup* group = engine->createGroup("bench");
        engine->activateGroup(group);
        const auto path = writeSample(channels);
        for (int z = 0; z < zonesPerNote; ++z)
        {
            auto zone = std::make_unique<MZone>(*engine, path.string(), nullptr, 0);
            MZoneParams& r = zone->params;
            r.rootKey = 60;
            r.lowKey = 0;
            r.highKey = 127;
            r.lowVelocity = 0;
            r.highVelocity = 127;
            r.loopMode = 2;
            r.loopStart = loop.start;
            r.loopEnd = loop.end;
            r.attack = 0.0f;
            r.release = 200.0f;
            r.volume = -24.0f;
            zone->prepareAfterLoad();
            group->addZone(std::move(zone));
        }

        buffers.assign(outputChannels, std::vector<float>(blockSize));
        for (auto& buffer : buffers)
            outputs.push_back(buffer.data());
    }

    void startNotes(int voices)
    {
        for (int i = 0; i < voices / zonesPerNote; ++i)
            engine->queueMidiMessage(0x90, static_cast<std::uint8_t>(36 + i), 100, 0);
        render();
    }

    void render() { engine->render(outputs.data(), outputChannels, blockSize); }

    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < engine->getNumVoices(); ++i)
            count += engine->getVoice(i)->isActive() ? 1 : 0;
        return count;
    }
};

void setVoiceCounters(benchmark::State& state, int voices)
{
    const double voiceSamples = static_cast<double>(state.iterations()) * blockSize * voices;
    state.counters["voices"] = voices;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_voices"] =
        benchmark::Counter(voiceSamples / sampleRate, benchmark::Counter::kIsRate);
}

void BM_EngineSustainedVoices(benchmark::State& state, bool streaming, int channels, Loop loop = longLoop)
{
    const int voices = static_cast<int>(state.range(0));
    EngineSetup setup(voices, streaming, channels, loop);
    setup.startNotes(voices);
    if (setup.activeVoices() != voices)
    {
        state.SkipWithError("not every voice started");
        return;
    }
    for (auto _ : state)
    {
        setup.render();
        benchmark::DoNotOptimize(setup.buffers[0][0]);
    }
    if (setup.activeVoices() != voices)
        state.SkipWithError("voices ended during the run");
    setVoiceCounters(state, voices);
}
BENCHMARK_CAPTURE(BM_EngineSustainedVoices, inMemory, false, 2)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EngineSustainedVoices, inMemoryMono, false, 1)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EngineSustainedVoices, inMemoryShortLoopFromFirstFrame, false, 2,
                  shortLoopFromFirstFrame)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);
// Streamed voices: the audio thread's share only (the module's streaming thread refills the halves
// meanwhile; rendering faster than real time, some halves play late, which costs the same).
BENCHMARK_CAPTURE(BM_EngineSustainedVoices, streamed, true, 2)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);

// A pool of 256 voices with nothing playing: the per-voice overhead of the render loop.
void BM_EngineIdlePool(benchmark::State& state)
{
    EngineSetup setup(256);
    for (auto _ : state)
    {
        setup.render();
        benchmark::DoNotOptimize(setup.buffers[0][0]);
    }
    state.counters["ns_per_pool_voice_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blockSize * 256,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineIdlePool)->Unit(benchmark::kMicrosecond);

#if VOICES_BENCH_FLUIDSYNTH
void BM_FluidSynthSustainedVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.polyphony", 2 * voices);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings, "synth.gain", 0.05);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth == nullptr || fluid_synth_sfload(synth, VOICES_BENCH_SOUNDFONT, 1) == FLUID_FAILED)
    {
        state.SkipWithError("FluidSynth could not load the soundfont");
        if (synth != nullptr)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return;
    }
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_4THORDER);

    std::vector<float> left(blockSize), right(blockSize);
    const auto renderBlock = [&]
    { fluid_synth_write_float(synth, blockSize, left.data(), 0, 1, right.data(), 0, 1); };

    // Sustained organ notes (program 16, drawbar organ, loops while held) on every channel but the
    // drum channel, until the synth reports the wanted number of voices.
    for (int channel = 0; channel < 16; ++channel)
        if (channel != 9)
            fluid_synth_program_change(synth, channel, 16);
    for (int n = 0; fluid_synth_get_active_voice_count(synth) < voices && n < 15 * 80; ++n)
    {
        const int channel = n % 15 < 9 ? n % 15 : n % 15 + 1;
        fluid_synth_noteon(synth, channel, 30 + n / 15, 100);
    }
    renderBlock();
    const int active = fluid_synth_get_active_voice_count(synth);

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize(left[0]);
    }
    const int still = fluid_synth_get_active_voice_count(synth);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    if (still < active)
    {
        state.SkipWithError("FluidSynth voices ended during the run");
        return;
    }
    setVoiceCounters(state, active);
}
BENCHMARK(BM_FluidSynthSustainedVoices)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK_MAIN();
