// Host parameters and the state chunk of the built VST3 and VST2 plug-ins, seen from the headless host
// in a child process.
#include "tests/plugin/EndToEndFixture.h"

#include "engine/MInstrumentParams.h"
#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Returns the whole file as bytes. A file that was not written leaves nothing to compare and fails
// the size checks.
Bytes readBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* data = static_cast<const unsigned char*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// Truncates the file, so a shorter chunk does not keep the tail of a longer one written earlier.
void writeBytes(const juce::File& file, const Bytes& bytes)
{
    std::ofstream stream(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a T at any byte offset without alignment needs. Past the end it returns a zero-initialised
// T, so a short state fails its comparison instead of reading out of bounds.
template <typename T> T valueAt(const Bytes& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Requires offset + sizeof(T) <= bytes.size(). Every call here writes inside a chunk built to full
// size.
template <typename T> void putAt(Bytes& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A chunk with the given path in front of the binary part of `chunk` (which has an empty path).
Bytes withPath(const std::string& path, const Bytes& chunk)
{
    // The chunk's first byte is the zero that ends its empty path, so the result is the path's
    // characters, that zero, then the binary part.
    Bytes result(path.begin(), path.end());
    result.insert(result.end(), chunk.begin(), chunk.end());
    return result;
}

class PluginStateEndToEnd : public end_to_end::HostedPluginTest
{
protected:
    PluginStateEndToEnd() : HostedPluginTest("sampler-e2e-state-") {}

    // The state a fresh instance saves, after the given parameter settings.
    Bytes savedState(std::vector<std::string> arguments = {}) const
    {
        // A fresh UUID per call keeps two saves in one test from reading each other's file.
        const auto file = home.getChildFile("saved-" + juce::Uuid().toDashedString() + ".bin");
        arguments.insert(arguments.end(), {"--save-state", file.getFullPathName().toStdString()});
        const auto run = host(arguments);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with
        // a value. The bytes read are still returned for the caller to compare.
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return readBytes(file);
    }

    // Hands `chunk` to a fresh instance as its state, runs the further steps and saves the state the
    // instance then holds into `saved`.
    HostRun restoreAndSave(const Bytes& chunk, const juce::File& saved,
                           std::vector<std::string> steps = {}) const
    {
        const auto chunkFile = home.getChildFile("chunk.bin");
        writeBytes(chunkFile, chunk);
        // Deleted first, so a run that saves nothing cannot leave an earlier case's result to be
        // read.
        saved.deleteFile();
        // The restore always comes first and the save last, with the caller's steps between them.
        steps.insert(steps.begin(), {"--restore-state", chunkFile.getFullPathName().toStdString()});
        steps.insert(steps.end(), {"--save-state", saved.getFullPathName().toStdString()});
        return host(steps);
    }
};

TEST_P(PluginStateEndToEnd, ListsTheParametersWithTheirLabelsDefaultsAndGroups)
{
    const auto run = host({"--list-parameters", "--describe-parameters"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // 93 is 23 instrument and effect parameters (indices 0 to 22) plus 10 groups × 7 from index
    // 23. Group 10 starts at 23 + 9 × 7 = 86, so its seventh parameter, Release, is 92.
    const int count = std::stoi(run["parameters"]);
    if (isVst2())
        EXPECT_EQ(count, 93);
    else
        EXPECT_GT(count, 93); // the wrapper's own parameters follow ours

    // Gains span -60 to +6 dB, so the 0 dB default normalises to (0 + 60) / 66 = 60/66. Group g's
    // text IDs begin with g counted from 0.
    const struct
    {
        int index;
        const char* name;
        const char* id;
        const char* label;
        float normalisedDefault;
        const char* groups;
    } expected[] = {
        {0, "Gain", "2", "dB", 60.0f / 66.0f, "Instrument Parameters"},
        {1, "Pan", "3", "", 0.5f, "Instrument Parameters"},
        {2, "Glide Time", "1", "s", 0.0f, "Instrument Parameters"},
        {3, "Filter Cutoff Frequency", "10", "", 1.0f, "Instrument Parameters"},
        {4, "LFO Rate", "4", "hz", 0.999f / 19.999f, "Instrument Parameters"},
        {5, "LFO Depth", "5", "", 1.0f, "Instrument Parameters"},
        {6, "Distortion Enable", "200", "", 0.0f, "Effect Parameters | Distortion Parameters"},
        {11, "Delay Time", "405", "s", 0.0f, "Effect Parameters | Delay Parameters"},
        {15, "Chorus Mod", "409", "", 0.0f, "Effect Parameters | Chorus Parameters"},
        {16, "Chorus Frequency", "408", "", 0.0f, "Effect Parameters | Chorus Parameters"},
        {22, "Reverb Mix", "414", "", 0.0f, "Effect Parameters | Reverb Parameters"},
        {23, "Group 1 Gain", "0 100", "dB", 60.0f / 66.0f, "Group Parameters | Group 1  Parameters"},
        {24, "Group 1 Pan", "0 106", "", 0.5f, "Group Parameters | Group 1  Parameters"},
        {25, "Group 1 Tune", "0 107", "semitone", 0.5f, "Group Parameters | Group 1  Parameters"},
        {29, "Group 1 Release", "0 104", "", 0.5f, "Group Parameters | Group 1  Parameters"},
        {30, "Group 2 Gain", "1 100", "dB", 60.0f / 66.0f, "Group Parameters | Group 2  Parameters"},
        {92, "Group 10 Release", "9 104", "", 0.5f, "Group Parameters | Group 10  Parameters"},
    };
    for (const auto& e : expected)
    {
        const std::string i = std::to_string(e.index);
        SCOPED_TRACE("index " + i);
        EXPECT_EQ(run["parameter " + i], "\"" + std::string(e.name) + "\"");
        EXPECT_EQ(run["parameter-label " + i], "\"" + std::string(e.label) + "\"");
        EXPECT_NEAR(std::stof(run["parameter-value " + i]), e.normalisedDefault, 1e-5f);
        if (isVst2())
        {
            EXPECT_EQ(run["parameter-id " + i], i);
        }
        else
        {
            // The VST3 wrapper derives the numeric ID from the text ID.
            const auto hash = static_cast<unsigned>(juce::String(e.id).hashCode()) & 0x7FFFFFFFu;
            EXPECT_EQ(run["parameter-id " + i], std::to_string(hash));
            EXPECT_EQ(run["parameter-groups " + i], "\"" + std::string(e.groups) + "\"");
        }
    }
}

TEST_P(PluginStateEndToEnd, SavesTheEnginesOwnDefaultsAndLaysOutTheChunk)
{
    const Bytes state = savedState();
    // 1 byte for the empty path's terminator, then the 600-byte settings block, then one 580-byte
    // group record for the single default group.
    ASSERT_EQ(state.size(), 1u + 600 + 580);
    EXPECT_EQ(state[0], 0);
    const std::size_t block = 1;
    // Offsets count from the block's start. The voice count sits at 24, and the group count at 592
    // is 1.
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 0), 44100);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 24), 32);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 32), 2);
    EXPECT_EQ(valueAt<float>(state, block + 68), 3.0f);
    // Host defaults that differ from the engine's are not pushed into it.
    EXPECT_EQ(valueAt<float>(state, block + 72), 0.0f);
    EXPECT_EQ(valueAt<float>(state, block + 96), 0.0f);
    EXPECT_EQ(valueAt<float>(state, block + 112), 1.0f);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 592), 1);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 596), 0);
    // Group fields count from the record's start at block + 600.
    EXPECT_EQ(valueAt<float>(state, block + 600 + 32), 1.0f);     // the group's attack scale
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 600 + 88), 1); // active
}

TEST_P(PluginStateEndToEnd, ParameterChangesLandInTheSettingsBlockAndGroupRecords)
{
    const Bytes before = savedState();
    const Bytes after =
        savedState({"--set-parameter", "0=0.5", "--set-parameter", "2=0.5", "--set-parameter", "3=0.5",
                    "--set-parameter", "6=1", "--set-parameter", "11=0.5", "--set-parameter", "18=1",
                    "--set-parameter", "23=0", "--set-parameter", "30=0"});
    ASSERT_EQ(after.size(), before.size());
    const std::size_t block = 1;
    // Master gain at 0.5 on its 66 dB span: -60 + 0.5 × 66 = -27 dB.
    EXPECT_EQ(valueAt<float>(after, block + 48), -27.0f);
    EXPECT_FLOAT_EQ(valueAt<float>(after, block + 44), 31.25f);
    EXPECT_FLOAT_EQ(valueAt<float>(after, block + 96), 0.03125f);
    EXPECT_EQ(valueAt<std::int32_t>(after, block + 108), 1);
    EXPECT_EQ(valueAt<float>(after, block + 140), 4.0f);
    EXPECT_EQ(valueAt<std::int32_t>(after, block + 172), 1);
    // Group 1 Gain (index 23) at 0 is the bottom of its range, -60 dB, in the first record's
    // volume.
    EXPECT_EQ(valueAt<float>(after, block + 600 + 72), -60.0f); // group 1's volume

    // Nothing else moved ("Group 2 Gain" has no group to reach).
    Bytes expected = before;
    // The seven changed words are copied from after into before. Any other byte that differs then
    // fails the whole comparison.
    for (const std::size_t offset : {48, 44, 96, 108, 140, 172, 600 + 72})
        std::memcpy(&expected[block + offset], &after[block + offset], 4);
    EXPECT_EQ(after, expected);
}

TEST_P(PluginStateEndToEnd, MalformedStatesChangeNothing)
{
    const Bytes initial = savedState();
    const auto file = home.getChildFile("instrument.zrk");
    ASSERT_TRUE(file.replaceWithText("x"));
    const std::string path = file.getFullPathName().toStdString();
    const auto fifo = home.getChildFile("pipe.zrk");
    // A FIFO with no writer blocks a plain open for reading, so this case checks that the restore
    // neither hangs nor times out.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Seed 7 makes the random case the same bytes on every run.
    juce::Random random(7);
    Bytes randomBytes(2000);
    for (auto& byte : randomBytes)
        byte = static_cast<unsigned char>(random.nextInt(256));

    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"random bytes", randomBytes},
        {"no zero byte", Bytes(5000, 'a')},
        {"relative path", withPath("instrument.zrk", initial)},
        {"windows path", withPath("C:\\Instruments\\x.zrk", initial)},
        {"missing file", withPath(path + ".gone", initial)},
        {"fifo", withPath(fifo.getFullPathName().toStdString(), initial)},
    };
    const auto savedFile = home.getChildFile("after.bin");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = restoreAndSave(c.bytes, savedFile);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_FALSE(run.timedOut);
        // However the chunk is malformed, the saved state must equal the fresh instance's state
        // byte for byte.
        EXPECT_EQ(readBytes(savedFile), initial);
    }
}

// A state for an instrument file of three groups, as a host would have saved it.
struct SavedInstrumentState
{
    Bytes chunk;
    // Offset of the settings block, just past the path's terminating zero. A 40-character path
    // gives 41.
    std::size_t binaryStart = 0;
};

SavedInstrumentState stateForInstrument(const std::string& path, const Bytes& freshState,
                                        std::int32_t groupCount)
{
    SavedInstrumentState saved;
    // The chunk is built as path, zero, the first 592 bytes of the fresh block, two int32s, then
    // groupCount records.
    saved.binaryStart = path.size() + 1;
    saved.chunk.assign(path.begin(), path.end());
    saved.chunk.push_back(0);
    saved.chunk.insert(saved.chunk.end(), freshState.begin() + 1, freshState.begin() + 1 + 592);
    const auto appendInt = [&](std::int32_t value)
    {
        const auto* raw = reinterpret_cast<const unsigned char*>(&value);
        saved.chunk.insert(saved.chunk.end(), raw, raw + 4);
    };
    appendInt(groupCount);
    // The fresh state has 0 in this second field, and after the load it reads back as 2.
    appendInt(2);
    for (std::int32_t g = 0; g < groupCount; ++g)
    {
        test_support::GroupRecord record;
        record.tune = 1.5f * static_cast<float>(g);
        record.volume = -4.0f;
        // Flags 0, 2 and 1 for groups 0, 1 and 2. The 2 checks that the restore turns any non-zero
        // flag into 1.
        record.active = g == 0 ? 0 : (g == 1 ? 2 : 1);
        const auto* raw = reinterpret_cast<const unsigned char*>(&record);
        saved.chunk.insert(saved.chunk.end(), raw, raw + sizeof record);
    }
    const std::size_t block = saved.binaryStart;
    putAt(saved.chunk, block + 24, std::int32_t{64}); // voice count: never restored
    putAt(saved.chunk, block + 104, std::int32_t{0}); // clipping: never restored
    putAt(saved.chunk, block + 44, 250.0f);           // glide, ms
    putAt(saved.chunk, block + 48, -12.0f);           // volume, dB
    putAt(saved.chunk, block + 136, std::int32_t{1}); // delay on
    return saved;
}

TEST_P(PluginStateEndToEnd, RestoreLoadsTheInstrumentAndLaysTheStateOverIt)
{
    test_support::InstrumentFile instrument;
    for (const char* name : {"One", "Two", "Three"})
        instrument.addGroup(name).record.active = 1;
    const auto file = home.getChildFile("library/three groups.zrk");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    instrument.writeTo(file.getFullPathName().toStdString());
    const std::string path = file.getFullPathName().toStdString();

    const Bytes fresh = savedState();
    const auto saved = stateForInstrument(path, fresh, 3);
    const auto chunkFile = home.getChildFile("chunk.bin");
    writeBytes(chunkFile, saved.chunk);

    // Saved before the load has ended: the restored chunk as received.
    const auto early = home.getChildFile("early.bin");
    // With loads held back, the save sees the restored chunk before the instrument has loaded, so
    // it must return the chunk unchanged.
    auto run = host({"--restore-state", chunkFile.getFullPathName().toStdString(), "--save-state",
                     early.getFullPathName().toStdString()},
                    {end_to_end::holdLoadsUntilDestruction});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(readBytes(early), saved.chunk);

    // After the load: the instrument's own stream, voice and clipping settings, the saved ones for the
    // rest, and the saved group records with the active flags made 0 or 1.
    const auto late = home.getChildFile("late.bin");
    // Waiting before the save lets the instrument load finish, so the saved state shows the chunk
    // laid over the loaded file.
    run = host({"--restore-state", chunkFile.getFullPathName().toStdString(), "--wait", "3", "--save-state",
                late.getFullPathName().toStdString()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Bytes state = readBytes(late);
    ASSERT_EQ(state.size(), saved.chunk.size());
    // The path and its terminator come back unchanged.
    EXPECT_EQ(Bytes(state.begin(), state.begin() + static_cast<long>(saved.binaryStart)),
              Bytes(saved.chunk.begin(), saved.chunk.begin() + static_cast<long>(saved.binaryStart)));
    const std::size_t block = saved.binaryStart;
    // The voice count and clipping come from the instrument file (32 and 1), not the chunk's 64
    // and 0.
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 24), 32);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 104), 1);
    EXPECT_EQ(valueAt<float>(state, block + 44), 250.0f);
    EXPECT_EQ(valueAt<float>(state, block + 48), -12.0f);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 136), 1);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 592), 3);
    EXPECT_EQ(valueAt<std::int32_t>(state, block + 596), 2);
    for (std::size_t g = 0; g < 3; ++g)
    {
        const std::size_t record = block + 600 + g * 580;
        EXPECT_EQ(valueAt<float>(state, record + 92), 1.5f * static_cast<float>(g)) << g;
        EXPECT_EQ(valueAt<float>(state, record + 72), -4.0f) << g;
        // Group 0 stays inactive, and group 1's flag of 2 comes back as 1.
        EXPECT_EQ(valueAt<std::int32_t>(state, record + 88), g == 0 ? 0 : 1) << g;
    }

    // Saved with two groups: the block is restored, the loaded groups stay as the file made them.
    const auto mismatched = stateForInstrument(path, fresh, 2);
    writeBytes(chunkFile, mismatched.chunk);
    run = host({"--restore-state", chunkFile.getFullPathName().toStdString(), "--wait", "3", "--save-state",
                late.getFullPathName().toStdString()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Bytes kept = readBytes(late);
    ASSERT_EQ(kept.size(), saved.chunk.size());
    // The block's volume is still restored, but the group count stays 3, as the loaded file made
    // it.
    EXPECT_EQ(valueAt<float>(kept, block + 48), -12.0f);
    EXPECT_EQ(valueAt<std::int32_t>(kept, block + 592), 3);
    for (std::size_t g = 0; g < 3; ++g)
    {
        const std::size_t record = block + 600 + g * 580;
        // With the records refused, each group keeps the file's values: tune 0, volume 0 dB and
        // active 1.
        EXPECT_EQ(valueAt<float>(kept, record + 92), 0.0f) << g;
        EXPECT_EQ(valueAt<float>(kept, record + 72), 0.0f) << g;
        EXPECT_EQ(valueAt<std::int32_t>(kept, record + 88), 1) << g;
    }
}

// A damaged state for an instrument that loads: the instrument plays, with the saved settings the
// chunk can vouch for and the file's own values for the rest. The instrument's one group holds a
// constant 0.5 over every key; its file sets the volume to -6 dB and the glide to 100 ms, the saved
// state -12 dB, 250 ms and a group volume of -4 dB. The note's level is 0.5 x the master gain x the
// group gain (velocity 127 gives 0 dB, pan and envelope 1).
TEST_P(PluginStateEndToEnd, ADamagedStateStillPlaysItsInstrumentWithTheTrustedSettings)
{
    test_support::InstrumentFile instrument;
    instrument.params.volume = -6.0f;
    instrument.params.glideTime = 100.0f;
    auto& group = instrument.addGroup("One");
    group.record.active = 1;
    group.addZone("constant", test_support::SampleRecord::mono(std::vector<float>(48000, 0.5f), 48000));
    const auto file = home.getChildFile("library/constant.zrk");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    instrument.writeTo(file.getFullPathName().toStdString());
    const std::string path = file.getFullPathName().toStdString();

    Bytes saved(path.begin(), path.end());
    saved.push_back(0);
    // The group count must land at block + 592 and the record at block + 600, which holds when
    // MInstrumentParams takes 592 bytes.
    const std::size_t block = saved.size();
    MInstrumentParams settings = instrument.params;
    settings.volume = -12.0f;
    settings.glideTime = 250.0f;
    // Never restored: the plug-in's state differs from every chunk here once its restore has ended.
    settings.voiceCount = 64;
    const auto append = [&saved](const auto& value)
    {
        const auto* raw = reinterpret_cast<const unsigned char*>(&value);
        saved.insert(saved.end(), raw, raw + sizeof value);
    };
    append(settings);
    // Group count 1 and a second field of 0, as in a fresh save.
    append(std::int32_t{1});
    append(std::int32_t{0});
    test_support::GroupRecord record = group.record;
    record.volume = -4.0f;
    append(record);
    const std::size_t groupVolume = block + 600 + 72;

    // Returns a copy of the intact chunk with one value overwritten at the given offset.
    const auto with = [&saved](std::size_t offset, auto value)
    {
        Bytes bytes = saved;
        putAt(bytes, offset, value);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A block shorter than 600 bytes restores nothing (file values -6 dB and 100 ms, group 0 dB).
    // A bad group part drops only the group volume. A NaN or infinite field falls back alone. 40
    // dB is clamped to the top of the range, 6 dB.
    const struct
    {
        const char* what;
        Bytes chunk;
        float volume, glide, groupVolume;
    } cases[] = {
        {"intact", saved, -12.0f, 250.0f, -4.0f},
        {"one byte of binary part", Bytes(saved.begin(), saved.begin() + static_cast<long>(block) + 1), -6.0f,
         100.0f, 0.0f},
        {"599 bytes of binary part", Bytes(saved.begin(), saved.begin() + static_cast<long>(block) + 599),
         -6.0f, 100.0f, 0.0f},
        {"group record cut short", Bytes(saved.begin(), saved.end() - 1), -12.0f, 250.0f, 0.0f},
        {"group count above the records", with(block + 592, std::int32_t{2}), -12.0f, 250.0f, 0.0f},
        {"NaN volume", with(block + 48, nan), -6.0f, 250.0f, -4.0f},
        {"infinite glide", with(block + 44, -inf), -12.0f, 100.0f, -4.0f},
        {"NaN group volume", with(groupVolume, nan), -12.0f, 250.0f, 0.0f},
        {"volume beyond its range", with(block + 48, 40.0f), 6.0f, 250.0f, -4.0f},
    };
    const auto savedFile = home.getChildFile("after.bin");
    const auto wav = home.getChildFile("out.wav").getFullPathName().toStdString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = restoreAndSave(c.chunk, savedFile,
                                        {"--await-restore", "60", "--render", wav, "--notes",
                                         "60:127:0.05:0.2", "--seconds", "0.3", "--rate", "48000"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const Bytes state = readBytes(savedFile);
        // A cut-short chunk still saves at full size, because the instance writes its own complete
        // state.
        ASSERT_EQ(state.size(), saved.size());
        EXPECT_EQ(Bytes(state.begin(), state.begin() + static_cast<long>(block)),
                  Bytes(saved.begin(), saved.begin() + static_cast<long>(block)));
        EXPECT_EQ(valueAt<std::int32_t>(state, block + 24), 32);
        EXPECT_EQ(valueAt<float>(state, block + 48), c.volume);
        EXPECT_EQ(valueAt<float>(state, block + 44), c.glide);
        EXPECT_EQ(valueAt<float>(state, groupVolume), c.groupVolume);

        // For the intact case: 0.5 × 10^(-12/20) × 10^(-4/20) = 0.5 × 10^(-0.8), about 0.0792.
        const double level = 0.5 * std::pow(10.0, c.volume / 20.0) * std::pow(10.0, c.groupVolume / 20.0);
        EXPECT_NEAR(std::stod(run["render-peak"]), level, level * 1e-4);
        // 2400 frames is 0.05 s at 48000 Hz, the note's start, whatever the restore did.
        EXPECT_EQ(run["render-first-sound"], "2400");
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginStateEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

} // namespace

namespace
{
TEST(HostStateCommandLine, RefusesWrongParameterAndStateArguments)
{
    const std::string home =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString();
    // Each line is refused: a parameter with no value, a value above 1, a negative index,
    // --save-state without a path, and a non-numeric wait.
    const std::vector<std::vector<std::string>> wrongLines = {
        {"--plugin", "x.vst3", "--set-parameter", "3"},
        {"--plugin", "x.vst3", "--set-parameter", "3=1.5"},
        {"--plugin", "x.vst3", "--set-parameter", "-1=0.5"},
        {"--plugin", "x.vst3", "--save-state"},
        {"--plugin", "x.vst3", "--wait", "soon"},
    };
    for (const auto& line : wrongLines)
        EXPECT_EQ(runHost(line, home).exitCode, 2) << line.back();

    // A well-formed line whose state file is missing fails with exit code 1 and an "error: " line.
    const auto run =
        runHost({"--plugin", SAMPLER_VST2_PLUGIN, "--restore-state", "/nonexistent/state.bin"}, home);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("error: "), std::string::npos);
}
} // namespace
