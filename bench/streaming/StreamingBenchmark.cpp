// Disk streaming: 128 and 256 voices, each on its own 24-bit stereo WAV file, at rates 1 and 2, with
// stream buffers of 4,096 and 44,100 frames, from a cold and from a warm page cache. Every run renders
// a few seconds of audio in 512-frame blocks at the pace of real time (a block every 11.6 ms, as a
// host's audio thread would) and reports:
//   late      halves a voice entered before their refill was served (stale audio);
//   late_after_start   of those, the ones after the first half second (the notes all start at once,
//                      each asking for two blocks before its head has played);
//   refills   refill requests served;
//   p50_us, p99_us, max_us   wall time of one refill (one voice's service: one or two blocks read);
//   refill_cpu_pct           CPU time of the refills on the streaming thread, in % of one core;
//   render_us                mean time of one 512-frame render.
// The WAV files (8 s each) are written under /tmp at start and removed at the end. "Cold" drops the
// page cache (/proc/sys/vm/drop_caches when permitted, else posix_fadvise DONTNEED on every file)
// after the zones have read their heads, right before the notes start.

#include "engine/MDSVoice.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/StreamingThread.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int maxVoices = 256;
constexpr int fileFrames = 8 * 44100;
constexpr int blockFrames = 512;
constexpr double playedSeconds = 3.0;

const test_support::TempFolder& wavFolder()
{
    static const test_support::TempFolder folder{"streaming-bench"};
    return folder;
}

std::string wavPath(int index)
{
    std::string name = "voice";
    name += std::to_string(index);
    name += ".wav";
    return (wavFolder() / name).string();
}

void writeFiles()
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(fileFrames) * 2);
    std::uint32_t seed = 12345;
    for (int file = 0; file < maxVoices; ++file)
    {
        for (auto& value : values)
        {
            seed = seed * 1664525u + 1013904223u;
            value = static_cast<std::int32_t>(seed >> 8) - 0x800000;
        }
        test_support::WavBuilder().channels(2).bits(24).samples(values).writeTo(wavPath(file));
    }
}

// Returns how the cache was dropped.
const char* dropPageCache()
{
    sync();
    if (std::ofstream drop("/proc/sys/vm/drop_caches"); drop)
    {
        drop << "3" << std::endl;
        if (drop)
            return "drop_caches";
    }
    for (int file = 0; file < maxVoices; ++file)
    {
        const int fd = ::open(wavPath(file).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return "fadvise";
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Records the wall and CPU time of every refill (streaming thread only while a run plays).
class RefillTimer : public RefillObserver
{
public:
    RefillTimer() { durations.reserve(1 << 20); }

    void refillStarting(const MDSVoice& /*voice*/) override { cpuAtStart = threadCpuSeconds(); }
    void refillFinished(const MDSVoice& /*voice*/, std::uint64_t nanoseconds) override
    {
        cpuSeconds += threadCpuSeconds() - cpuAtStart;
        if (durations.size() < durations.capacity())
            durations.push_back(nanoseconds);
    }

    std::vector<std::uint64_t> durations;
    double cpuSeconds = 0.0;

private:
    double cpuAtStart = 0.0;
};

std::unique_ptr<MInstrument> makeEngine(int voices, int rate, int bufferLength)
{
    auto engine = std::make_unique<MInstrument>();
    engine->params.streamingEnabled = 1;
    engine->params.stream16Bit = 1;
    engine->params.streamBufferLength = bufferLength;
    engine->params.voiceCount = voices;
    engine->buildVoices();
    engine->setSampleRate(44100.0f);
    engine->clear();
    engine->updateParams();
    // One zone per key and group: 128 voices need one group, 256 two.
    for (int g = 0; g * 128 < voices; ++g)
    {
        MGroup* group = engine->createGroup(g == 0 ? "First" : "Second");
        engine->activateGroup(group);
        for (int key = 0; key < 128 && g * 128 + key < voices; ++key)
        {
            auto zone = std::make_unique<MZone>(*engine, wavPath(g * 128 + key), nullptr, 0);
            MZoneParams& z = zone->params;
            z.rootKey = key;
            z.lowKey = z.highKey = key;
            z.lowVelocity = 0;
            z.highVelocity = 127;
            z.tune = rate == 2 ? 1200.0f : 0.0f;
            zone->prepareAfterLoad();
            zone->updateDerived();
            group->addZone(std::move(zone));
        }
    }
    return engine;
}

bool waitForRefills(const MInstrument& engine)
{
    const auto limit = Clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < engine.getNumVoices(); ++i)
        if (const auto* voice = dynamic_cast<const MDSVoice*>(engine.getVoice(i)); voice != nullptr)
            while (voice->getPendingRefills() > 0)
            {
                if (Clock::now() > limit)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
    return true;
}

double percentile(std::vector<std::uint64_t> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return static_cast<double>(values[at]) / 1000.0;
}

void BM_Streaming(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const int bufferLength = static_cast<int>(state.range(2));
    const bool cold = state.range(3) != 0;
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    auto engine = makeEngine(voices, rate, bufferLength);
    std::vector<float> left(blockFrames), right(blockFrames);
    float* outputs[2] = {left.data(), right.data()};
    if (!cold)
    {
        // Warm: one untimed pass reads every block the run will read.
        for (int key = 0; key < std::min(voices, 128); ++key)
            engine->queueMidiMessage(0x90, static_cast<std::uint8_t>(key), 127, 0);
        const int blocks = static_cast<int>(playedSeconds * 44100.0 / blockFrames) + 4;
        for (int b = 0; b < blocks; ++b)
        {
            engine->render(outputs, 2, blockFrames);
            waitForRefills(*engine);
        }
        engine->stopAllVoices();
        engine->render(outputs, 2, blockFrames);
        waitForRefills(*engine);
    }
    const char* cache = cold ? dropPageCache() : "warm";

    RefillTimer timer;
    setRefillObserver(&timer);
    const auto before = getStreamingCounters();
    double renderSeconds = 0.0;
    int blocks = 0;
    std::uint64_t lateAtHalfSecond = 0;
    Clock::duration wall{};
    for (auto _ : state)
    {
        for (int key = 0; key < std::min(voices, 128); ++key)
            engine->queueMidiMessage(0x90, static_cast<std::uint8_t>(key), 127, 0);
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(blockFrames) / 44100.0));
        const auto started = Clock::now();
        auto deadline = started;
        const int total = static_cast<int>(playedSeconds * 44100.0 / blockFrames);
        for (blocks = 0; blocks < total; ++blocks)
        {
            const auto renderStart = Clock::now();
            engine->render(outputs, 2, blockFrames);
            renderSeconds += std::chrono::duration<double>(Clock::now() - renderStart).count();
            if (blocks == static_cast<int>(0.5 * 44100.0 / blockFrames))
                lateAtHalfSecond = getStreamingCounters().lateHalves;
            deadline += period;
            std::this_thread::sleep_until(deadline);
        }
        wall = Clock::now() - started;
    }
    const bool drained = waitForRefills(*engine);
    setRefillObserver(nullptr);
    const auto after = getStreamingCounters();

    const double wallSeconds = std::chrono::duration<double>(wall).count();
    state.counters["late"] = static_cast<double>(after.lateHalves - before.lateHalves);
    state.counters["late_after_start"] = static_cast<double>(after.lateHalves - lateAtHalfSecond);
    state.counters["refills"] = static_cast<double>(after.services - before.services);
    state.counters["p50_us"] = percentile(timer.durations, 0.5);
    state.counters["p99_us"] = percentile(timer.durations, 0.99);
    state.counters["max_us"] = percentile(timer.durations, 1.0);
    state.counters["refill_cpu_pct"] = wallSeconds > 0.0 ? 100.0 * timer.cpuSeconds / wallSeconds : 0.0;
    state.counters["render_us"] = blocks > 0 ? 1e6 * renderSeconds / blocks : 0.0;
    state.SetLabel(std::string(cache) + (drained ? "" : ", refills not drained"));
}

void streamingArguments(benchmark::internal::Benchmark* b)
{
    for (int cold : {1, 0})
        for (int voices : {128, 256})
            for (int rate : {1, 2})
                for (int buffer : {4096, 44100})
                    b->Args({voices, rate, buffer, cold});
    b->ArgNames({"voices", "rate", "buffer", "cold"});
}
} // namespace

BENCHMARK(BM_Streaming)
    ->Apply(streamingArguments)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    writeFiles();
    // The streaming thread lives while an engine does: keep one for the whole program, so that the
    // refill observer and the counters span every run.
    MInstrument keeper;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
