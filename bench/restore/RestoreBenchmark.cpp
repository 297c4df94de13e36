// The host's state restore, as a host whose own thread is JUCE's message thread makes it (Windows):
// the time setStateInformation takes on a fresh instance when the chunk names another instrument than
// the one the instance started loading in its constructor, called as soon as that first load's job
// has started and, for reference, once it has ended and the message loop has caught up. Only the
// call is timed; each instance is then run until idle and destroyed outside the timed part. The
// counter first_load_running is the share of calls made while the first load still ran.
//
// The same restore, and a program change, made while a large instrument (samples held in memory,
// 1 MiB per zone, 64 MiB by default; SAMPLER_BENCH_LARGE_MB sets the size) has just started loading:
// the time of the call on the message thread, and the counter newer_loaded_ms, the time from the call
// until the newer instrument has loaded and its end has run on the message thread.
//
// The instrument folder (two instruments of 512 KiB of 16-bit samples each, and the large one) and
// HOME lie in a temporary folder made at start and removed at the end.
#include "plugin/CTQR.h"
#include "plugin/SettingsFile.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tools/host/MessageLoop.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int sampleFrames = 256 * 1024; // 512 KiB of 16-bit mono per instrument
constexpr long defaultLargeMegabytes = 64;
constexpr std::size_t largeZoneBytes = 1024 * 1024; // 16-bit mono
constexpr int secondProgram = 1;
constexpr int largeProgram = 2;
constexpr double idleTimeoutMs = 30000.0;

juce::MemoryBlock secondInstrumentChunk;
juce::String largeInstrumentPath;

void writeInstrument(const std::filesystem::path& path, const std::string& name, float frequency)
{
    std::vector<float> values(sampleFrames);
    for (int i = 0; i < sampleFrames; ++i)
        values[static_cast<std::size_t>(i)] = 0.5f * std::sin(frequency * static_cast<float>(i));
    test_support::InstrumentFile file;
    file.instrumentName = name;
    file.addGroup("Group").addZone("s", test_support::SampleRecord::mono(std::move(values)));
    file.writeTo(path);
}

// One group of zones whose samples are read whole into memory when the instrument loads.
void writeLargeInstrument(const std::filesystem::path& path, long megabytes)
{
    test_support::InstrumentFile file;
    file.instrumentName = "Large";
    file.params.requestedStreamingEnabled = 0;
    auto& group = file.addGroup("Group");
    test_support::Bytes data(largeZoneBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    for (int z = 0; z < megabytes; ++z)
    {
        test_support::SampleRecord record;
        record.numFrames = static_cast<std::int64_t>(largeZoneBytes / 2);
        record.rawData = data;
        auto& zone = group.addZone(std::to_string(z), std::move(record));
        zone.record.lowKey = zone.record.highKey = z % 128;
    }
    file.writeTo(path);
}

std::unique_ptr<CTQR> makeProcessor()
{
    return std::unique_ptr<CTQR>(static_cast<CTQR*>(createPluginFilter()));
}

// Runs the message loop until the processor has no job left and every load's end has run here.
bool runUntilIdle(const CTQR& processor)
{
    return runMessageLoopUntil([&] { return !processor.hasPendingJobs() && !processor.isLoading(); },
                               idleTimeoutMs);
}

// Makes a fresh instance, waits until its first load runs (or, `whileFirstLoadRuns` false, has ended
// and been finished here), and times the restore of the second instrument's chunk.
void restoreOtherInstrument(benchmark::State& state, bool whileFirstLoadRuns)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        state.SkipWithError("not on the message thread");
        return;
    }
    double runningAtCall = 0.0;
    for (auto _ : state)
    {
        auto processor = makeProcessor();
        if (whileFirstLoadRuns)
        {
            // The job suspends processing first thing; a load quicker than this loop is seen ending.
            while (processor->isLoading() && !processor->isSuspended())
                std::this_thread::yield();
        }
        else if (!runUntilIdle(*processor))
        {
            state.SkipWithError("the first load did not end");
            return;
        }
        runningAtCall += processor->isLoading() ? 1.0 : 0.0;

        const auto start = Clock::now();
        processor->setStateInformation(secondInstrumentChunk.getData(),
                                       static_cast<int>(secondInstrumentChunk.getSize()));
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        if (!runUntilIdle(*processor) || processor->getCurrentInstrumentIndex() != secondProgram)
        {
            state.SkipWithError("the restore did not load the second instrument");
            return;
        }
        processor.reset();
    }
    state.counters["first_load_running"] =
        benchmark::Counter(runningAtCall, benchmark::Counter::kAvgIterations);
}

// Makes a fresh instance, lets its first load end, asks for the large instrument and, as soon as its
// job has begun reading it, times `request` (which asks for the second instrument).
void requestWhileLargeInstrumentLoads(benchmark::State& state, const std::function<void(CTQR&)>& request)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        state.SkipWithError("not on the message thread");
        return;
    }
    double newerLoadedMs = 0.0;
    for (auto _ : state)
    {
        auto processor = makeProcessor();
        if (!runUntilIdle(*processor))
        {
            state.SkipWithError("the first load did not end");
            return;
        }
        std::atomic<bool> largeLoadReads{false};
        processor->beforeEngineLoadForTesting = [&](const juce::String& path)
        {
            if (path == largeInstrumentPath)
                largeLoadReads = true;
        };
        processor->setCurrentProgram(largeProgram);
        while (!largeLoadReads.load())
            std::this_thread::yield();

        const auto start = Clock::now();
        request(*processor);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        if (!runUntilIdle(*processor) || processor->getCurrentInstrumentIndex() != secondProgram)
        {
            state.SkipWithError("the second instrument did not load");
            return;
        }
        newerLoadedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        processor.reset();
    }
    state.counters["newer_loaded_ms"] = benchmark::Counter(newerLoadedMs, benchmark::Counter::kAvgIterations);
}

void BM_RestoreWhileLargeInstrumentLoads(benchmark::State& state)
{
    requestWhileLargeInstrumentLoads(state,
                                     [](CTQR& processor)
                                     {
                                         processor.setStateInformation(
                                             secondInstrumentChunk.getData(),
                                             static_cast<int>(secondInstrumentChunk.getSize()));
                                     });
}

void BM_ProgramChangeWhileLargeInstrumentLoads(benchmark::State& state)
{
    requestWhileLargeInstrumentLoads(state,
                                     [](CTQR& processor) { processor.setCurrentProgram(secondProgram); });
}

void BM_RestoreWhileFirstLoadRuns(benchmark::State& state)
{
    restoreOtherInstrument(state, true);
}

void BM_RestoreWhenIdle(benchmark::State& state)
{
    restoreOtherInstrument(state, false);
}

double smallest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double largest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// One call per repetition, so that the statistics are those of single calls.
void singleCalls(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(15)
        ->ComputeStatistics("min", smallest)
        ->ComputeStatistics("max", largest)
        ->DisplayAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_RestoreWhileFirstLoadRuns)->Apply(singleCalls);
BENCHMARK(BM_RestoreWhenIdle)->Apply(singleCalls);
BENCHMARK(BM_RestoreWhileLargeInstrumentLoads)->Apply(singleCalls);
BENCHMARK(BM_ProgramChangeWhileLargeInstrumentLoads)->Apply(singleCalls);

// The chunk a processor gives once it holds the second instrument.
bool makeSecondInstrumentChunk()
{
    auto processor = makeProcessor();
    if (!runUntilIdle(*processor))
        return false;
    processor->setCurrentProgram(secondProgram);
    if (!runUntilIdle(*processor) || processor->getCurrentInstrumentIndex() != secondProgram)
        return false;
    processor->getStateInformation(secondInstrumentChunk);
    return secondInstrumentChunk.getSize() > 0;
}
} // namespace

int main(int argc, char** argv)
{
    const test_support::TempFolder home("sampler-bench-restore");
    ::setenv("HOME", home.path().string().c_str(), 1);
    const auto instrumentFolder = home.path() / "instruments";
    std::filesystem::create_directories(instrumentFolder);
    writeInstrument(instrumentFolder / "A First.zrk", "First", 0.031f);
    writeInstrument(instrumentFolder / "B Second.zrk", "Second", 0.047f);
    const char* largeSize = std::getenv("SAMPLER_BENCH_LARGE_MB");
    writeLargeInstrument(instrumentFolder / "C Large.zrk",
                         largeSize != nullptr ? std::max(1L, std::strtol(largeSize, nullptr, 10))
                                              : defaultLargeMegabytes);
    largeInstrumentPath = juce::String::fromUTF8((instrumentFolder / "C Large.zrk").string().c_str());

    const juce::ScopedJuceInitialiser_GUI juce;
    {
        // New instances look in the stored instrument folder and start loading its first entry.
        auto settings = openSettingsFile();
        settings->setValue(instrumentFoldersKey("Farrowdene", "QUILTON Zezuduv v1"),
                           juce::String::fromUTF8(instrumentFolder.string().c_str()));
        settings->save();
    }
    if (!makeSecondInstrumentChunk())
    {
        std::fprintf(stderr, "restore_bench: no state chunk for the second instrument\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
