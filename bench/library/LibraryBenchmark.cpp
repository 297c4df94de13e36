// The instrument library's disk work, which runs on the message thread: the folder scan of 1,000
// instrument files in nested folders (find, sort, read every head), and the search for a missing
// sample through a folder of 10,000 files. Files are written under /tmp once and read warm from the
// page cache.
#include "plugin/InstrumentLibrary.h"
#include "plugin/MissingSampleSearch.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
juce::String pathText(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.string().c_str());
}

// 10 folders of 10 sub-folders of 10 instruments, named so that natural order differs from plain order.
const test_support::TempFolder& instrumentTree()
{
    static const auto tree = []
    {
        auto folder = std::make_unique<test_support::TempFolder>("sampler-bench-library");
        test_support::InstrumentFile file;
        file.addGroup("Group").addZone("s", test_support::SampleRecord::mono({0.0f, 0.5f}));
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                for (int c = 0; c < 10; ++c)
                {
                    file.instrumentName = "Instrument " + std::to_string(a * 100 + b * 10 + c);
                    const auto path = folder->path() / ("Bank " + std::to_string(a)) /
                                      ("Set " + std::to_string(b * 7)) /
                                      ("Piano " + std::to_string(c * 13) + ".zrk");
                    std::filesystem::create_directories(path.parent_path());
                    file.writeTo(path);
                }
        return folder;
    }();
    return *tree;
}

void BM_ScanThousandInstruments(benchmark::State& state)
{
    const auto folders = pathText(instrumentTree().path());
    std::size_t found = 0;
    for (auto _ : state)
    {
        const auto entries = InstrumentLibrary::scanFolders(folders);
        found = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["instruments"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanThousandInstruments)->Unit(benchmark::kMillisecond);

// 100 folders of 100 small WAV files.
const test_support::TempFolder& sampleTree()
{
    static const auto tree = []
    {
        auto folder = std::make_unique<test_support::TempFolder>("sampler-bench-samples");
        const auto wav = test_support::WavBuilder().samples({1, 2, 3, 4}).bytes();
        for (int a = 0; a < 100; ++a)
        {
            const auto sub = folder->path() / ("Folder " + std::to_string(a));
            std::filesystem::create_directories(sub);
            for (int b = 0; b < 100; ++b)
                test_support::writeFile(sub / ("Sample " + std::to_string(a * 100 + b) + ".wav"), wav);
        }
        return folder;
    }();
    return *tree;
}

// The name searched for is absent, so the whole tree is walked (the search's worst case), or is the
// last file written.
void BM_MissingSampleSearch(benchmark::State& state)
{
    const auto folders = pathText(sampleTree().path());
    const juce::String name = state.range(0) == 0 ? "absent.wav" : "SAMPLE 9999.WAV";
    bool hit = false;
    for (auto _ : state)
    {
        const auto found = findFileInFolders(folders, name);
        hit = found.isNotEmpty();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = hit ? 1.0 : 0.0;
}
BENCHMARK(BM_MissingSampleSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
