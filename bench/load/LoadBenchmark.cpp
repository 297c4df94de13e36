// Loading instruments: one group of 2,000 external WAV zones, and one instrument of embedded 16-bit
// samples (1 GiB by default), each with streaming on and off. Reports wall time per load, the peak
// resident memory of the load, and the ratio of the load time to reading the same bytes raw from
// the page cache.
//
// The instruments are written into a folder under /tmp at start and removed at the end. The size of
// the embedded instrument is set in MiB by SAMPLER_BENCH_EMBEDDED_MB (default 1024; 0 leaves that
// instrument out).

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A file name from a prefix, a number and a suffix.
std::string numberedName(const char* prefix, long number, const char* suffix)
{
    // For example, "w", 7, ".wav" gives "w7.wav".
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

using Clock = std::chrono::steady_clock;

constexpr int externalZones = 2000;
constexpr int externalFrames = 22050; // half a second of 16-bit stereo per WAV
constexpr std::int64_t embeddedRecordFrames = std::int64_t{4} * 1024 * 1024; // 16 MiB of 16-bit stereo

// Scans /proc/self/status for the line that starts with key and a colon, and parses the kB figure
// after it. It returns 0 if the key is absent or the file can't be read.
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}

// Lets VmHWM start again from the current resident size.
void resetPeakMemory()
{
    // malloc_trim first hands free heap pages back, so the reset peak starts from a lower resident
    // size; writing 5 to clear_refs resets the peak.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads every file whole in 1 MiB chunks and returns the wall seconds. The sum of each chunk's
// last byte keeps the reads from being optimised away. It aborts if a file can't be opened.
double readRaw(const std::vector<std::string>& paths)
{
    std::vector<char> buffer(1 << 20);
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    for (const std::string& path : paths)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            std::abort();
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            sum += static_cast<unsigned char>(buffer[n - 1]);
        std::fclose(file);
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An empty path marks an instrument that was never written.
struct BenchInstrument
{
    std::string path;
    std::vector<std::string> bytesToRead; // every file the load reads from, for the raw comparison
    std::size_t streamingFlagOffset = 0;  // requestedStreamingEnabled in the file
    double rawSeconds = 0.0;
};

class Instruments
{
public:
    // Writes the files, reads each set once to load the page cache, then keeps the faster of two
    // timed reads as the raw baseline.
    Instruments()
    {
        writeExternal();
        const char* sizeText = std::getenv("SAMPLER_BENCH_EMBEDDED_MB");
        // strtol gives 0 for text that isn't a number, which, like a negative value, leaves the
        // embedded instrument out.
        const long megabytes = sizeText != nullptr ? std::strtol(sizeText, nullptr, 10) : 1024;
        if (megabytes > 0)
            writeEmbedded(megabytes);
        for (BenchInstrument* instrument : {&external, &embedded})
            if (!instrument->path.empty())
            {
                readRaw(instrument->bytesToRead); // into the page cache
                instrument->rawSeconds =
                    std::min(readRaw(instrument->bytesToRead), readRaw(instrument->bytesToRead));
            }
    }

    BenchInstrument external;
    BenchInstrument embedded;

private:
    void writeExternal()
    {
        test_support::InstrumentFile file;
        file.embeddedSamples = 0;
        auto& group = file.addGroup("Zones");
        std::vector<std::int32_t> values(static_cast<std::size_t>(externalFrames) * 2);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::int32_t>(i % 20000) - 10000;
        const auto wav = test_support::WavBuilder().channels(2).samples(values).bytes();
        for (int z = 0; z < externalZones; ++z)
        {
            const std::string name = numberedName("w", z, ".wav");
            test_support::writeFile(folder / name, wav);
            external.bytesToRead.push_back((folder / name).string());
            auto& zone = group.addZone(name);
            // Keys 0 to 127 in turn: 2000 = 15 × 128 + 80, so keys 0 to 79 get 16 zones and the
            // rest 15.
            zone.record.lowKey = zone.record.highKey = z % 128;
        }
        const auto written = file.write();
        external.path = (folder / "external.zrk").string();
        written.writeTo(external.path);
        // The load also reads the instrument file itself, so it joins the raw comparison after the
        // WAVs.
        external.bytesToRead.push_back(external.path);
        // The file offset of the params field plus the member's offset within MInstrumentParams;
        // this holds only while that field stores the struct in its in-memory layout.
        external.streamingFlagOffset =
            written.field("params").offset + offsetof(MInstrumentParams, requestedStreamingEnabled);
    }

    void writeEmbedded(long megabytes)
    {
        test_support::InstrumentFile file;
        auto& group = file.addGroup("Embedded");
        const std::size_t recordBytes = static_cast<std::size_t>(embeddedRecordFrames) * 4;
        // Whole 16 MiB records, at least one: 1024 MiB gives 64, 40 gives 2 (32 MiB), and 8 gives
        // 1.
        const long records = std::max<long>(1, megabytes * 1024 * 1024 / static_cast<long>(recordBytes));
        test_support::Bytes data(recordBytes);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7);
        for (long r = 0; r < records; ++r)
        {
            test_support::SampleRecord record;
            record.numChannels = 2;
            record.numFrames = embeddedRecordFrames;
            record.rawData = data;
            group.addZone(numberedName("e", r, ""), std::move(record));
        }
        auto written = file.write();
        file = {};
        embedded.path = (folder / "embedded.zrk").string();
        written.writeTo(embedded.path);
        embedded.streamingFlagOffset =
            written.field("params").offset + offsetof(MInstrumentParams, requestedStreamingEnabled);
        embedded.bytesToRead.push_back(embedded.path);
    }

    test_support::TempFolder folder{"sampler-load-bench"};
};

Instruments& instruments()
{
    // Built by the first benchmark that asks for it, so writing and cache warming fall outside
    // every timed loop and happen once for both benchmarks.
    static Instruments shared;
    return shared;
}

MInstrument& engine()
{
    // One engine serves every run; loadBenchmark clears it before and after each.
    static MInstrument shared;
    return shared;
}

// Patches the 32-bit flag in place with pwrite instead of rewriting the file. It aborts if the
// file won't open or the write is short.
void setStreaming(const BenchInstrument& instrument, bool streaming)
{
    const int fd = ::open(instrument.path.c_str(), O_WRONLY);
    const std::int32_t value = streaming ? 1 : 0;
    if (fd < 0 || ::pwrite(fd, &value, sizeof value, static_cast<off_t>(instrument.streamingFlagOffset)) !=
                      sizeof value)
        std::abort();
    ::close(fd);
}

void loadBenchmark(benchmark::State& state, BenchInstrument& instrument)
{
    if (instrument.path.empty())
    {
        state.SkipWithError("left out (SAMPLER_BENCH_EMBEDDED_MB=0)");
        return;
    }
    const bool streaming = state.range(0) != 0;
    setStreaming(instrument, streaming);
    MInstrument& target = engine();
    target.clear();
    // The reset comes after clear, so the peak below counts the loads and not what the previous
    // run held.
    resetPeakMemory();
    const long startKb = statusKb("VmRSS");

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Each iteration loads into the same engine without clearing in between.
        if (!target.loadInstrument(instrument.path))
            state.SkipWithError("load failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Mean wall seconds over the iterations, here 3.
    const double perLoad = seconds / static_cast<double>(state.iterations());
    // Growth of the peak over the starting size, from kB to MB.
    state.counters["peak_MB"] = static_cast<double>(statusKb("VmHWM") - startKb) / 1024.0;
    state.counters["raw_ms"] = instrument.rawSeconds * 1000.0;
    // For example, a 0.5 s load against a 0.25 s raw read gives 2.
    state.counters["ratio_to_raw"] = perLoad / instrument.rawSeconds;
    int zones = 0;
    // Counted after the last load, as a check that the zones arrived.
    for (int g = 0; g < target.getNumGroups(); ++g)
        zones += target.getGroup(g)->getNumZones();
    state.counters["zones"] = zones;
    target.clear();
}

void BM_LoadExternal2000Zones(benchmark::State& state)
{
    loadBenchmark(state, instruments().external);
}

void BM_LoadEmbedded16Bit(benchmark::State& state)
{
    loadBenchmark(state, instruments().embedded);
}

// Real time counts the time spent waiting on the disk, which CPU time leaves out.
BENCHMARK(BM_LoadExternal2000Zones)
    ->ArgName("streaming")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadEmbedded16Bit)
    ->ArgName("streaming")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
