// Writes the seed corpora of the fuzz targets: seed-corpus <folder>. Creates <folder>/wave,
// <folder>/embedded-record and <folder>/instrument (for the instrument file reader's target, which is
// still to come) and fills them with well-formed and damaged inputs made by the test writers.

#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/WavWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using test_support::appendLittle;
using test_support::Bytes;
using test_support::WavBuilder;

// Values 0, step, 2·step and on: ramp(24, 1000) ends at 23000, ramp(16, 7) at 105.
std::vector<std::int32_t> ramp(std::size_t count, std::int32_t step)
{
    std::vector<std::int32_t> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<std::int32_t>(i) * step;
    return values;
}

// Gives 24 well-formed files, one per bit depth, channel count and fmt chunk size (4 × 2 × 3),
// then 9 unusual or damaged ones, 33 in all.
std::vector<WavBuilder> waveSeeds()
{
    std::vector<WavBuilder> seeds;
    for (std::uint16_t bits : {8, 16, 24, 32})
        for (std::uint16_t channels : {1, 2})
            for (std::uint32_t fmtSize : {16, 18, 20})
                seeds.push_back(
                    WavBuilder().bits(bits).channels(channels).fmtSize(fmtSize).samples(ramp(24, 1000)));
    // Three bytes give chunks of odd size, which RIFF pads to an even boundary.
    const Bytes odd{1, 2, 3};
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).smpl(60, {{2, 10}, {0, 4}}).cue(2).inst(7));
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).smpl(61, {}).order({"fmt ", "smpl"}));
    seeds.push_back(
        WavBuilder().samples(ramp(16, 7)).cue(1).chunk("junk", odd).order({"fmt ", "cue ", "junk"}));
    seeds.push_back(
        WavBuilder().samples(ramp(16, 7)).chunk("LIST", odd, true).inst(7).order({"fmt ", "LIST", "inst"}));
    // Puts data before fmt, so a reader cannot rely on fmt coming first.
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).order({"data", "fmt "}));
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).declaredSize("data", 0x7FFFFFFF));
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).smpl(60, {{1, 2}}, 0xFFFFFFFF));
    // The RIFF size claims far more than the 60 bytes kept.
    seeds.push_back(WavBuilder().samples(ramp(16, 7)).riffSize(0xFFFFFFFF).truncate(60));
    seeds.push_back(WavBuilder().channels(2).blockAlign(6).samples(ramp(16, 7)));
    return seeds;
}

// A container whose first byte is the record's offset.
Bytes embeddedSeed(std::uint8_t offset, std::int32_t format, std::int32_t channels, std::int64_t frames,
                   std::int64_t storedFrames)
{
    // Zero padding up to the record, with byte 0 set to the offset, which the embedded-record
    // fuzzer reads from data[0]; with offset 0 there is no padding, and byte 0 is the low byte of
    // the format.
    Bytes out(offset, 0);
    if (offset > 0)
        out[0] = offset;
    // A 24-byte header: format, rate 44100, channels, a zero field and the 64-bit frame count,
    // matching the 24 the fuzzer adds before the sample bytes.
    appendLittle(out, static_cast<std::uint32_t>(format), 4);
    appendLittle(out, 44100, 4);
    appendLittle(out, static_cast<std::uint32_t>(channels), 4);
    appendLittle(out, 0, 4);
    appendLittle(out, static_cast<std::uint64_t>(frames), 8);
    // storedFrames may be below frames, so the header can claim frames that are not there; format
    // 4 stores floats, and any other format is the byte width of an integer value i·1000.
    for (std::int64_t i = 0; i < storedFrames * channels; ++i)
    {
        if (format == 4)
        {
            // Floats step by 1/16 from −1: i = 0 gives −1.0, i = 16 gives 0.0.
            const float value = static_cast<float>(i) / 16.0f - 1.0f;
            std::uint32_t bits = 0;
            // Copies the float's bit pattern so appendLittle writes it as 4 little-endian bytes.
            std::memcpy(&bits, &value, 4);
            appendLittle(out, bits, 4);
        }
        else
            appendLittle(out, static_cast<std::uint64_t>(i * 1000), format);
    }
    return out;
}

// Two full files differing only in requestedStream16Bit (1, then 0), one naming an external
// sample, and four damaged copies of one small file: 7 seeds.
std::vector<test_support::Bytes> instrumentSeeds()
{
    using namespace test_support;
    std::vector<Bytes> seeds;
    for (const std::int32_t requested16Bit : {1, 0})
    {
        InstrumentFile file;
        file.params.requestedStream16Bit = requested16Bit;
        file.extraStrings = {"one", "two"};
        file.layoutXml = "<player width=\"10\" height=\"10\"><images/></player>";
        GroupEntry& first = file.addGroup("Sustain");
        first.record.active = 1;
        first.addZone("a", SampleRecord::stereo({0.5f, -0.5f, 0.25f, -0.25f, 0.0f, 0.0f})).record.loopMode =
            2;
        // A second zone with the same name "a" and no sample record; the next one has an empty
        // name.
        first.addZone("a");
        first.addZone("", SampleRecord::mono({0.1f, 0.2f, 0.3f}));
        GroupEntry& second = file.addGroup("Release");
        second.record.releaseTrigger = 1;
        second.addZone("b", SampleRecord::mono({1.0f, -1.0f}));
        seeds.push_back(file.bytes());
    }
    InstrumentFile external;
    external.embeddedSamples = 0;
    external.addGroup("g").addZone("Samples/a.wav");
    seeds.push_back(external.bytes());

    InstrumentFile damaged;
    damaged.addGroup("g").addZone("a", SampleRecord::mono({0.0f, 0.0f}));
    // Each damaged seed changes a fresh write of the same file in one place: a zone count near
    // INT32_MAX, a 2^40 sample header value, a cut inside the zone parameters, and a huge
    // background-image length.
    seeds.push_back(damaged.write().overwriteLittle("groups[0].zoneCount", 0x7FFFFFFF, 4).bytes);
    seeds.push_back(
        damaged.write().overwriteLittle("groups[0].zones[0].sampleRecord.header", 1ull << 40, 8, 16).bytes);
    seeds.push_back(damaged.write().truncateAt("groups[0].zones[0].zoneParams", 100).bytes);
    seeds.push_back(damaged.write().overwriteLittle("backgroundImageLength", 0x7FFFFFFF, 4).bytes);
    return seeds;
}

void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    test_support::writeFile(folder / name, bytes);
}

} // namespace

// Exits with 2 and a usage line unless exactly one folder is given; create_directories makes
// missing parents and accepts folders that already exist.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto waves = root / "wave";
    const auto records = root / "embedded-record";
    const auto instruments = root / "instrument";
    std::filesystem::create_directories(waves);
    std::filesystem::create_directories(records);
    std::filesystem::create_directories(instruments);

    int index = 0;
    // Files are named seed-0.wav to seed-32.wav in waveSeeds order.
    for (const WavBuilder& seed : waveSeeds())
        write(waves, "seed-" + std::to_string(index++) + ".wav", seed.bytes());

    // Offsets 0, 1, 16 and 40 × 2 formats × 2 channel counts give seed-0 to seed-15, each with 8
    // frames claimed and stored.
    index = 0;
    for (std::uint8_t offset : {0, 1, 16, 40})
        for (std::int32_t format : {2, 4})
            for (std::int32_t channels : {1, 2})
                write(records, "seed-" + std::to_string(index++),
                      embeddedSeed(offset, format, channels, 8, 8));
    // Claims 9 stereo 16-bit frames but stores 8: 8 + 24 + 9·2·2 = 68 exceeds the 64-byte file, so
    // open must fail or the fuzzer aborts.
    write(records, "seed-short", embeddedSeed(8, 2, 2, 9, 8));
    // One frame: the fuzzer aborts on fewer than 2 frames, so open must refuse it.
    write(records, "seed-one-frame", embeddedSeed(8, 4, 1, 1, 1));

    index = 0;
    for (const test_support::Bytes& seed : instrumentSeeds())
        write(instruments, "seed-" + std::to_string(index++) + ".zrk", seed);
    return 0;
}
