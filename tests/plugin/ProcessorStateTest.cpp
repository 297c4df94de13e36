// The plug-in state chunk: its layout, reading and validating a received chunk, laying it over the
// loaded instrument, and the processor's answers while a restore is pending.
#include "plugin/ProcessorState.h"
#include "plugin/CTQR.h"
#include "plugin/PendingRestoreChunk.h"
#include "plugin/ProcessorStateFields.h"
#include "plugin/ProcessorStateRestore.h"
#include "tests/plugin/LibraryTestSupport.h"

#include "engine/MGroup.h"
#include "tests/plugin/UniqueTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Byte-for-byte equality of two records (floats compared by their bits).
bool sameBytes(const void* a, const void* b, std::size_t size)
{
    // memcmp compares raw bits, so two NaNs with identical bits count as equal and +0.0 and -0.0
    // do not, unlike float ==. Any padding bytes are compared as well.
    return std::memcmp(a, b, size) == 0;
}

namespace ps = processor_state;

using Bytes = std::vector<unsigned char>;

// Appends the object representation of value in host byte order, with no length prefix, so
// expected chunks can be assembled to mirror appendChunk.
template <typename T> void appendRaw(Bytes& bytes, const T& value)
{
    const auto* raw = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// Copies the block into a vector so chunks can be sliced, compared and printed by gtest.
Bytes bytesOf(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const unsigned char*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// Writes value at any offset regardless of alignment and overwrites sizeof(T) bytes. The caller
// must keep offset + sizeof(T) within the vector.
template <typename T> void putAt(Bytes& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

using library_test::makeProcessor;

// An engine with three groups and settings unlike the defaults.
void shapeEngine(MInstrument& engine, float seed)
{
    // Groups are only added until there are three, so an engine that already has more keeps them,
    // and the loop below then shapes every group it holds.
    while (engine.getNumGroups() < 3)
        engine.createGroup("Group " + std::to_string(engine.getNumGroups()));
    auto& p = engine.params;
    p.voiceCount = 48;
    p.interpolationMode = 1;
    p.voiceMode = 2;
    // The seed shifts glide, volume and reverb mix, so engines shaped with different seeds differ
    // in those words; seed 1 gives glide 121 and volume -7.
    p.glideTime = 120.0f + seed;
    p.volume = -6.0f - seed;
    p.pan = 0.25f;
    p.lfoRate = 4.5f;
    p.lfoDepth = 0.3f;
    p.reverbSend = 0.4f;
    p.velocityFloorDb = -30;
    p.filterType = 1;
    p.filterCutoff = 0.6f;
    p.themeColour = 0xFF102030u;
    p.outputClip = 0;
    p.distortionEnabled = 1;
    p.fixedVelocity = 100;
    p.delaySyncLeft = 3;
    p.delayTime = 1.5f;
    p.reverbMix = 0.2f + seed / 100.0f;
    // This reserved byte is set non-zero so that byte-for-byte comparisons reveal whether reserved
    // space travels in the chunk.
    p.reserved192[10] = 0x5A;
    for (int g = 0; g < engine.getNumGroups(); ++g)
    {
        auto& record = engine.getGroup(g)->params;
        record.switchType = g;
        // Group volume is -3(g + 1) - seed, so with seed 1 groups 0 to 2 get -4, -7 and -10.
        record.volume = -3.0f * static_cast<float>(g + 1) - seed;
        record.tune = 0.5f * static_cast<float>(g);
        record.releaseTriggerFadeTime = 12.5f;
        // Each group's reserved byte holds g + 1, so whole-record comparisons can tell the groups
        // apart.
        record.reserved96[100] = static_cast<std::uint8_t>(g + 1);
    }
}

TEST(ProcessorStateLayout, WritesPathBlockCountsAndRecordsByteForByte)
{
    MInstrument engine;
    shapeEngine(engine, 1.0f);
    engine.setCurrentGroupIndex(1);

    juce::MemoryBlock chunk;
    // The 27-byte path gives 28 bytes with its terminator, then 600 bytes of block and counts and
    // 3 × 580 bytes of groups: 2368 bytes in total.
    ps::appendChunk(chunk, "/data/instruments/piano.zrk", engine);

    Bytes expected;
    const std::string path = "/data/instruments/piano.zrk";
    expected.insert(expected.end(), path.begin(), path.end());
    expected.push_back(0);
    appendRaw(expected, engine.params);
    appendRaw(expected, std::int32_t{3});
    // Current index 1 is written as saved, directly after the group count 3.
    appendRaw(expected, std::int32_t{1});
    for (int g = 0; g < 3; ++g)
        appendRaw(expected, engine.getGroup(g)->params);
    EXPECT_EQ(bytesOf(chunk), expected);
    // The 600 covers the 592-byte instrument record plus two 4-byte integers, and each group
    // record is 580 bytes.
    EXPECT_EQ(chunk.getSize(), path.size() + 1 + 600 + std::size_t{3} * 580);
}

TEST(ProcessorStateLayout, EmptyPathAndNoCurrentGroup)
{
    MInstrument engine;
    juce::MemoryBlock chunk;
    ps::appendChunk(chunk, {}, engine);
    auto bytes = bytesOf(chunk);
    // A default engine already holds one group, so its chunk is the lone zero byte, 600 bytes and
    // one 580-byte record.
    ASSERT_EQ(bytes.size(), 1u + 600 + 580);
    EXPECT_EQ(bytes[0], 0);
    std::int32_t count = 0, current = 0;
    // The count and current index follow the 592-byte record, at 592 and 596 within the binary
    // part, which is 1 + 592 from the chunk's start.
    std::memcpy(&count, &bytes[1 + 592], 4);
    std::memcpy(&current, &bytes[1 + 596], 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(current, 0);

    // Index 7 is out of range for the single group, and the chunk records it as -1 rather than 7.
    engine.setCurrentGroupIndex(7);
    chunk.reset();
    ps::appendChunk(chunk, {}, engine);
    bytes = bytesOf(chunk);
    std::memcpy(&current, &bytes[1 + 596], 4);
    EXPECT_EQ(current, -1);
}

TEST(ProcessorStateLayout, PathIsSpeltAsAFileAndCutOnWholeCharacters)
{
    // A trailing separator is dropped, and an empty path stays empty.
    EXPECT_EQ(ps::pathField("/data/x/"), "/data/x");
    EXPECT_EQ(ps::pathField(""), "");

    const std::string euro = "\xE2\x82\xAC"; // three bytes
    // '/' plus 4091 'a' plus the 3-byte character is exactly 4095 bytes, and it is kept whole.
    const std::string fits = std::string("/").append(4091, 'a').append(euro);
    ASSERT_EQ(fits.size(), 4095u);
    EXPECT_EQ(ps::pathField(juce::String::fromUTF8(fits.c_str())), fits);

    // Here the 3-byte character starts at byte 4094, so keeping it would make 4097 bytes. The cut
    // falls before it at 4094 bytes, and the trailing "b" is lost too.
    const std::string crosses = std::string("/").append(4093, 'a').append(euro).append("b");
    EXPECT_EQ(ps::pathField(juce::String::fromUTF8(crosses.c_str())), crosses.substr(0, 4094));

    const std::string fourByte = "\xF0\x9F\x8E\xB9"; // four bytes
    std::string manyCharacters = "/";
    while (manyCharacters.size() < 5000)
        manyCharacters += fourByte;
    const auto cut = ps::pathField(juce::String::fromUTF8(manyCharacters.c_str()));
    // '/' plus 1023 four-byte characters is 4093 bytes; one more character would make 4097.
    EXPECT_EQ(cut.size(), 1u + 1023 * 4);
    EXPECT_EQ(cut, manyCharacters.substr(0, cut.size()));
}

// A folder with a real instrument path, a FIFO and a sub-folder for the reading tests.
class ReceivedChunks : public testing::Test
{
protected:
    void SetUp() override
    {
        // readChunk only needs this path to exist as a file that is neither a FIFO nor a
        // directory; its text is never parsed.
        ASSERT_TRUE(instrumentFile.replaceWithText("not read here"));
        // A named pipe with the same extension shows that the name alone does not make a path
        // acceptable.
        ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_TRUE(subFolder.createDirectory());
        shapeEngine(engine, 2.0f);
    }
    // Removes the whole temporary folder, including the FIFO and the sub-folder.
    void TearDown() override { folder.deleteRecursively(); }

    // Writes the shaped engine under any path, valid or not, so each refused case differs from a
    // good chunk only in its path.
    Bytes chunkFor(const std::string& path) const
    {
        juce::MemoryBlock chunk;
        ps::appendChunk(chunk, juce::String::fromUTF8(path.c_str()), engine);
        return bytesOf(chunk);
    }
    Bytes validChunk() const { return chunkFor(instrumentPath()); }
    std::string instrumentPath() const { return instrumentFile.getFullPathName().toStdString(); }

    // Members initialise in declaration order, so folder is set before the three child files are
    // derived from it.
    const juce::File folder = makeUniqueTemporaryFolder("sampler-state-");
    const juce::File instrumentFile = folder.getChildFile("instrument.zrk");
    const juce::File fifo = folder.getChildFile("pipe.zrk");
    const juce::File subFolder = folder.getChildFile("folder.zrk");
    MInstrument engine;
};

TEST_F(ReceivedChunks, AcceptsAValidChunkAndSplitsItAfterThePath)
{
    const auto chunk = validChunk();
    // The path is the bytes up to the first zero; everything after that zero is handed back as the
    // binary part.
    const auto received = ps::readChunk(chunk.data(), chunk.size());
    ASSERT_EQ(received.verdict, ps::Verdict::accepted);
    EXPECT_EQ(received.path, instrumentFile.getFullPathName());
    const auto binary = bytesOf(received.binary);
    EXPECT_EQ(binary, Bytes(chunk.begin() + static_cast<long>(instrumentPath().size()) + 1, chunk.end()));

    auto longer = chunk;
    // Thirty-seven extra bytes after the records are still accepted; a surplus of binary bytes
    // does not affect the verdict.
    longer.insert(longer.end(), 37, 0xEE);
    EXPECT_EQ(ps::readChunk(longer.data(), longer.size()).verdict, ps::Verdict::accepted);

    // The path alone: the instrument is loaded and nothing is applied.
    const Bytes pathOnly(chunk.begin(), chunk.begin() + static_cast<long>(instrumentPath().size()) + 1);
    const auto loadOnly = ps::readChunk(pathOnly.data(), pathOnly.size());
    EXPECT_EQ(loadOnly.verdict, ps::Verdict::accepted);
    EXPECT_EQ(loadOnly.binary.getSize(), 0u);
}

TEST_F(ReceivedChunks, RefusesChunksWithoutAUsablePathAndPassesDamagedBinaryPartsOn)
{
    const auto valid = validChunk();
    // The binary part starts after the path bytes and their zero terminator.
    const std::size_t binaryStart = instrumentPath().size() + 1;

    juce::Random random(42);
    Bytes randomBytes(3000);
    // Bytes drawn from 1 to 255 contain no zero, so the 3000 bytes hold no path terminator.
    for (auto& byte : randomBytes)
        byte = static_cast<unsigned char>(1 + random.nextInt(255));

    // The terminator lands at index 4096, one past the first 4096 bytes.
    Bytes zeroTooLate(4096, 'a');
    zeroTooLate[0] = '/';
    zeroTooLate.push_back(0);
    zeroTooLate.insert(zeroTooLate.end(), 600, 0);

    // Overwrites one word at a binary-relative offset and leaves the path untouched.
    const auto withWord = [&](std::size_t offset, auto value)
    {
        auto bytes = valid;
        putAt(bytes, binaryStart + offset, value);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    auto truncated = valid;
    // Dropping the last byte cuts the final group record short by one.
    truncated.pop_back();
    auto blockOnly = valid;
    // Keeping 599 binary bytes leaves the part one byte short of the 600 bytes of block and
    // counts.
    blockOnly.resize(binaryStart + 599);
    auto badUtf8 = chunkFor(instrumentPath());
    // 0xFF never occurs in well-formed UTF-8; placing it inside the path keeps the path's length
    // unchanged.
    badUtf8[instrumentPath().size() - 5] = 0xFF;
    auto overlong = chunkFor(instrumentPath());
    // Bytes 2 and 3 lie inside the path after its leading '/'. They are replaced with an overlong
    // two-byte sequence that strict UTF-8 decoding refuses.
    overlong[2] = 0xC0;
    overlong[3] = 0xAF;

    // Every refused case concerns only the path or where its terminator falls, and a refused chunk
    // never yields binary bytes.
    const struct
    {
        const char* what;
        Bytes bytes;
    } rejected[] = {
        {"random bytes", randomBytes},
        {"no zero byte within 4096 bytes", zeroTooLate},
        {"relative path", chunkFor("instrument.zrk")},
        {"windows path", chunkFor("C:\\Instruments\\piano.zrk")},
        {"two leading separators", chunkFor(std::string("/").append(instrumentPath()))},
        {"missing file", chunkFor(folder.getChildFile("gone.zrk").getFullPathName().toStdString())},
        {"fifo", chunkFor(fifo.getFullPathName().toStdString())},
        {"directory", chunkFor(subFolder.getFullPathName().toStdString())},
        {"invalid UTF-8", badUtf8},
        {"overlong UTF-8", overlong},
    };
    for (const auto& c : rejected)
    {
        const auto received = ps::readChunk(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(received.verdict, ps::Verdict::rejected) << c.what;
        EXPECT_EQ(received.binary.getSize(), 0u) << c.what;
    }

    // A damaged binary part does not cost the instrument: the path is loaded and the part handed on
    // as received, for the restore to take what it can trust.
    const struct
    {
        // The word offsets are binary-relative: 592 is the group count, 48 the volume, 140 the
        // delay time, 600 + 580 + 92 the tune of group 1 and 600 + 2 × 580 + 68 the fade time of
        // group 2.
        const char* what;
        Bytes bytes;
    } damaged[] = {
        {"truncated group records", truncated},
        {"binary part shorter than the counts", blockOnly},
        {"one byte of binary part", Bytes(valid.begin(), valid.begin() + static_cast<long>(binaryStart) + 1)},
        {"group count above the records", withWord(592, std::int32_t{4})},
        {"negative group count", withWord(592, std::int32_t{-1})},
        {"huge group count", withWord(592, std::int32_t{0x7FFFFFFF})},
        {"NaN volume", withWord(48, nan)},
        {"infinite delay time", withWord(140, -inf)},
        {"NaN group tune", withWord(600 + 580 + 92, nan)},
        {"infinite fade time", withWord(600 + 2 * 580 + 68, inf)},
    };
    // Counts and float values do not affect the verdict here; each case keeps its path and gets
    // its binary bytes back unchanged.
    for (const auto& c : damaged)
    {
        const auto received = ps::readChunk(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(received.verdict, ps::Verdict::accepted) << c.what;
        EXPECT_EQ(received.path, instrumentFile.getFullPathName()) << c.what;
        EXPECT_EQ(bytesOf(received.binary),
                  Bytes(c.bytes.begin() + static_cast<long>(binaryStart), c.bytes.end()))
            << c.what;
    }
}

TEST_F(ReceivedChunks, DamagedCopiesOfAValidChunkAreReadSafely)
{
    const auto valid = validChunk();
    MInstrument target;
    shapeEngine(target, 0.0f);
    juce::Random random(2026);
    // A fixed seed with 3000 rounds makes any failing round reproducible.
    for (int round = 0; round < 3000; ++round)
    {
        auto damaged = valid;
        // One to eight bytes are overwritten with any value, including zero, which can move or
        // create the path terminator.
        const int flips = 1 + random.nextInt(8);
        for (int f = 0; f < flips; ++f)
            damaged[static_cast<std::size_t>(random.nextInt(static_cast<int>(damaged.size())))] =
                static_cast<unsigned char>(random.nextInt(256));
        // Half of the rounds also truncate to a random length from 0 up to the full size.
        if (random.nextBool())
            damaged.resize(static_cast<std::size_t>(random.nextInt(static_cast<int>(damaged.size()) + 1)));

        // An exact-size copy on the heap, so that a read past the end is a read past the allocation.
        const auto copy = std::make_unique<unsigned char[]>(std::max<std::size_t>(damaged.size(), 1));
        std::copy(damaged.begin(), damaged.end(), copy.get());
        const auto received = ps::readChunk(copy.get(), damaged.size());
        // Refused and ignored chunks have nothing to apply, so only accepted ones go on to the
        // restore.
        if (received.verdict != ps::Verdict::accepted)
            continue;
        // The target is reused across rounds, so each apply lands on whatever earlier damaged
        // chunks left, and the checks must hold after every one.
        ps::applyBinaryPart(target, received.binary.getData(), received.binary.getSize());
        // These bounds match the volume clamp of -60 to 6 dB and the positive LFO-rate floor shown
        // in the clamp test.
        EXPECT_TRUE(std::isfinite(target.params.volume) && target.params.volume >= -60.0f &&
                    target.params.volume <= 6.0f);
        EXPECT_TRUE(std::isfinite(target.params.lfoRate) && target.params.lfoRate > 0.0f);
        for (int g = 0; g < target.getNumGroups(); ++g)
            EXPECT_TRUE(std::isfinite(target.getGroup(g)->params.tune));
    }
}

TEST_F(ReceivedChunks, EmptyChunksAndEmptyPathsAreIgnored)
{
    EXPECT_EQ(ps::readChunk(nullptr, 0).verdict, ps::Verdict::ignored);
    const unsigned char one = 1;
    // With size 0 the pointer is not read, and a null pointer is ignored whatever size comes with
    // it.
    EXPECT_EQ(ps::readChunk(&one, 0).verdict, ps::Verdict::ignored);
    EXPECT_EQ(ps::readChunk(nullptr, 100).verdict, ps::Verdict::ignored);
    // A chunk with an empty path begins with its terminator.
    const auto emptyPath = chunkFor("");
    EXPECT_EQ(ps::readChunk(emptyPath.data(), emptyPath.size()).verdict, ps::Verdict::ignored);
}

// The binary part of an engine's chunk (empty path).
Bytes binaryPartOf(const MInstrument& engine)
{
    // With an empty path, byte 0 is the lone terminator, so dropping it leaves exactly the binary
    // part, and offsets into the result are binary-relative.
    juce::MemoryBlock chunk;
    ps::appendChunk(chunk, {}, engine);
    const auto bytes = bytesOf(chunk);
    return Bytes(bytes.begin() + 1, bytes.end());
}

bool sameWord(const void* a, const void* b, std::size_t offset)
{
    // Compares the 4-byte word at the same offset in two records; the tests walk records in 4-byte
    // steps.
    return std::memcmp(static_cast<const char*>(a) + offset, static_cast<const char*>(b) + offset, 4) == 0;
}

TEST(ProcessorStateRestore, AppliesTheUserFacingFieldsAndTheGroups)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    // Group 2 is activated before group 0 and its stored flag is then set to 2, so the restore
    // cannot simply copy flags.
    source.deactivateAllGroups();
    source.activateGroup(source.getGroup(2));
    source.activateGroup(source.getGroup(0));
    source.getGroup(2)->params.active = 2;
    source.setCurrentGroupIndex(1);
    const Bytes saved = binaryPartOf(source);

    MInstrument target;
    // The target starts from another seed with odd values in words the restore should leave alone.
    shapeEngine(target, 5.0f);
    target.params.voiceCount = 32;
    target.params.outputClip = 1;
    target.params.reverbSend = 0.0f;
    target.params.themeColour = 0xFFFFFFFFu;
    target.params.reserved192[10] = 0;
    const MInstrumentParams before = target.params;

    ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockAndGroups);

    // These are the binary offsets of the block words the restore copies. Every other 4-byte word,
    // such as voiceCount, outputClip or the reserved bytes, must keep the target's value.
    const std::size_t applied[] = {32,  36,  40,  44,  48,  52,  56,  60,  64,  68,  72,  80,
                                   84,  92,  96,  108, 112, 116, 120, 124, 128, 132, 136, 140,
                                   144, 148, 152, 156, 160, 164, 168, 172, 176, 180, 184, 188};
    // Walks the whole record: a listed word must equal the source, and any other word must equal
    // the target's value from before.
    for (std::size_t offset = 0; offset < sizeof(MInstrumentParams); offset += 4)
    {
        const bool isApplied = std::find(std::begin(applied), std::end(applied), offset) != std::end(applied);
        if (isApplied)
            EXPECT_TRUE(sameWord(&target.params, &source.params, offset)) << offset;
        else
            EXPECT_TRUE(sameWord(&target.params, &before, offset)) << offset;
    }
    EXPECT_EQ(target.params.voiceCount, 32);
    EXPECT_EQ(target.params.outputClip, 1);
    // Derived values follow the restored block.
    EXPECT_NEAR(target.getMasterGainTarget(), std::pow(10.0f, source.params.volume / 20.0f), 1e-6f);

    // Group records whole, the active list in list order with flags of exactly 1, the current group.
    for (int g = 0; g < 3; ++g)
    {
        MGroupParams expected = source.getGroup(g)->params;
        // Group 1 was never active in the source, so its flag becomes 0; group 2's saved 2 becomes
        // 1.
        expected.active = g == 1 ? 0 : 1;
        EXPECT_TRUE(sameBytes(&target.getGroup(g)->params, &expected, sizeof(MGroupParams))) << g;
    }
    // Group 0 comes before group 2 here, although the source activated group 2 first.
    EXPECT_EQ(target.getActiveGroups(), (std::vector<MGroup*>{target.getGroup(0), target.getGroup(2)}));
    EXPECT_EQ(target.getCurrentGroupIndex(), 1);
}

TEST(ProcessorStateRestore, GroupsStayAsLoadedWhenTheCountsDiffer)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    const Bytes saved = binaryPartOf(source);

    MInstrument target;
    shapeEngine(target, 5.0f);
    // The fourth group gives the target four groups against the three saved; current index 3
    // exists only in the target.
    target.createGroup("Fourth");
    target.setCurrentGroupIndex(3);
    std::vector<MGroupParams> records;
    records.reserve(4);
    for (int g = 0; g < 4; ++g)
        records.push_back(target.getGroup(g)->params);
    const auto active = target.getActiveGroups();

    // The block is still applied when the counts differ, as the volume shows, but records, the
    // active list and the current group stay as they were.
    ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockOnly);
    EXPECT_EQ(target.params.volume, source.params.volume);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(sameBytes(&target.getGroup(g)->params, &records[static_cast<std::size_t>(g)],
                              sizeof(MGroupParams)))
            << g;
    EXPECT_EQ(target.getActiveGroups(), active);
    EXPECT_EQ(target.getCurrentGroupIndex(), 3);
}

TEST(ProcessorStateRestore, CurrentGroupOutOfRangeLeavesNone)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    Bytes saved = binaryPartOf(source);
    // Offset 596 is the current-group index; 7 is outside the three groups.
    putAt(saved, 596, std::int32_t{7});
    MInstrument target;
    shapeEngine(target, 1.0f);
    // An out-of-range index still restores block and groups, and it leaves no current group.
    ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockAndGroups);
    EXPECT_EQ(target.getCurrentGroup(), nullptr);
}

TEST(ProcessorStateRestore, RebuildsTheActiveGroupsWhileTheAudioThreadSwitchesGroups)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    source.activateGroup(source.getGroup(1));
    const Bytes saved = binaryPartOf(source);

    MInstrument target;
    shapeEngine(target, 2.0f);
    std::atomic<bool> stop{false};
    // Group switching as the audio thread does it: try the list's lock, never wait for it.
    std::thread audio(
        [&]
        {
            // round % 3 picks the group and round % 2 chooses to activate or deactivate, so every
            // group is both added and removed over time.
            for (unsigned round = 0; !stop.load(); ++round)
            {
                MGroup* group = target.getGroup(static_cast<int>(round % 3));
                std::unique_lock<ActiveGroupList> lock(target.activeGroups, std::try_to_lock);
                // When the restore holds the list, the audio thread skips the round instead of
                // blocking.
                if (!lock.owns_lock())
                    continue;
                if (round % 2 == 0)
                    target.activateGroupWhileHeld(group);
                else
                    target.deactivateGroupWhileHeld(group);
            }
        });
    // Two thousand restores make overlap with the audio thread likely.
    for (int restore = 0; restore < 2000; ++restore)
        ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockAndGroups);
    stop = true;
    audio.join();

    // Whatever the interleaving, membership and the persisted flags agree and nothing is listed twice.
    const auto active = target.getActiveGroups();
    for (int g = 0; g < 3; ++g)
    {
        MGroup* group = target.getGroup(g);
        const auto listed = std::count(active.begin(), active.end(), group);
        EXPECT_LE(listed, 1) << g;
        EXPECT_EQ(group->params.active, listed == 1 ? 1 : 0) << g;
    }
    // With the audio thread stopped, one more restore yields exactly the saved list: group 0, then
    // group 1.
    ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockAndGroups);
    EXPECT_EQ(target.getActiveGroups(), (std::vector<MGroup*>{target.getGroup(0), target.getGroup(1)}));
}

TEST(ProcessorStateRestore, ClampsRestoredFloatsToTheirRanges)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    Bytes saved = binaryPartOf(source);
    putAt(saved, 44, 5000.0f);                 // glide, ms
    putAt(saved, 48, 100.0f);                  // volume, dB
    putAt(saved, 52, -3.0f);                   // pan
    putAt(saved, 68, 0.0f);                    // LFO rate
    putAt(saved, 140, 20.0f);                  // delay time
    putAt(saved, 188, -1.0f);                  // reverb mix
    putAt(saved, 600 + 92, 40.0f);             // group 0 tune
    putAt(saved, 600 + 580 + 72, -500.0f);     // group 1 volume
    putAt(saved, 600 + 2 * 580 + 32, 9.0f);    // group 2 attack scale
    putAt(saved, 600 + 2 * 580 + 68, -250.0f); // group 2 fade time: kept as saved

    MInstrument target;
    shapeEngine(target, 1.0f);
    target.params.reverbSend = 0.0f; // a send would rewrite the reverb fields
    ASSERT_EQ(ps::applyBinaryPart(target, saved.data(), saved.size()), ps::RestoredParts::blockAndGroups);
    // Each value lands on the nearest bound: glide 5000 becomes 1000, volume 100 becomes 6, pan -3
    // becomes -1, LFO rate 0 becomes 0.001, delay 20 becomes 8 and mix -1 becomes 0.
    EXPECT_EQ(target.params.glideTime, 1000.0f);
    EXPECT_EQ(target.params.volume, 6.0f);
    EXPECT_EQ(target.params.pan, -1.0f);
    EXPECT_EQ(target.params.lfoRate, 0.001f);
    EXPECT_EQ(target.params.delayTime, 8.0f);
    EXPECT_EQ(target.params.reverbMix, 0.0f);
    // Group fields clamp as well: tune 40 becomes 12, volume -500 becomes -60 and attack scale 9
    // becomes 2. The fade time has no bound, so -250 stays.
    EXPECT_EQ(target.getGroup(0)->params.tune, 12.0f);
    EXPECT_EQ(target.getGroup(1)->params.volume, -60.0f);
    EXPECT_EQ(target.getGroup(2)->params.attackScale, 2.0f);
    EXPECT_EQ(target.getGroup(2)->params.releaseTriggerFadeTime, -250.0f);
}

// A damaged part is laid over the held instrument as far as it can vouch for itself: shorter than
// the block and the counts, nothing; short of its group records or with another group count, the
// block only; a float that is not a finite number keeps the held value, and the rest is applied.
TEST(ProcessorStateRestore, DamagedPartsApplyWhatTheyCanVouchFor)
{
    MInstrument source;
    shapeEngine(source, 1.0f);
    const Bytes saved = binaryPartOf(source);
    const auto withFloat = [&](std::size_t offset, float value)
    {
        auto bytes = saved;
        putAt(bytes, offset, value);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto countAbove = saved;
    // A count of 4 with only three records present gives blockOnly, even though the size is
    // intact.
    putAt(countAbove, 592, std::int32_t{4});

    const struct
    {
        const char* what;
        Bytes bytes;
        ps::RestoredParts applied;
        std::size_t heldBlockWord; // a block word that keeps the held value, or 0
        int heldGroup;             // the group with a word that keeps the held value, or -1
        std::size_t heldGroupWord;
    } cases[] = {
        {"empty", {}, ps::RestoredParts::nothing, 0, -1, 0},
        {"599 bytes", Bytes(saved.begin(), saved.begin() + 599), ps::RestoredParts::nothing, 0, -1, 0},
        {"records cut short", Bytes(saved.begin(), saved.end() - 1), ps::RestoredParts::blockOnly, 0, -1, 0},
        {"group count above the records", countAbove, ps::RestoredParts::blockOnly, 0, -1, 0},
        {"NaN volume", withFloat(48, nan), ps::RestoredParts::blockAndGroups, 48, -1, 0},
        {"infinite LFO rate", withFloat(68, -inf), ps::RestoredParts::blockAndGroups, 68, -1, 0},
        {"NaN group pan", withFloat(600 + 580 + 84, nan), ps::RestoredParts::blockAndGroups, 0, 1, 84},
        {"infinite group fade time", withFloat(600 + 2 * 580 + 68, inf), ps::RestoredParts::blockAndGroups, 0,
         2, 68},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MInstrument target;
        shapeEngine(target, 3.0f);
        target.params.reverbSend = 0.0f; // a send would rewrite the reverb fields
        // The held block and groups are captured before the apply, so each word can be traced to
        // either the held value or the source.
        const MInstrumentParams heldBlock = target.params;
        std::vector<MGroupParams> heldGroups;
        for (int g = 0; g < 3; ++g)
            heldGroups.push_back(target.getGroup(g)->params);

        ASSERT_EQ(ps::applyBinaryPart(target, c.bytes.data(), c.bytes.size()), c.applied);

        // When nothing was applied, every restorable block word must still hold the target's own
        // value.
        const void* blockSource = c.applied == ps::RestoredParts::nothing ? &heldBlock : &source.params;
        for (const std::size_t offset : ps::restoredBlockWords)
            EXPECT_TRUE(
                sameWord(&target.params, offset == c.heldBlockWord ? &heldBlock : blockSource, offset))
                << "block word " << offset;
        for (int g = 0; g < 3; ++g)
            for (std::size_t offset = 0; offset < sizeof(MGroupParams); offset += 4)
            {
                // A group word keeps its held value when groups were not applied, or when it is
                // the one non-finite word of its case.
                const bool held = c.applied != ps::RestoredParts::blockAndGroups ||
                                  (g == c.heldGroup && offset == c.heldGroupWord);
                // The active flag is set by the restore rather than taken from the record, so it
                // is skipped here.
                if (offset == ps::groupActiveOffset)
                    continue;
                const MGroupParams& expected =
                    held ? heldGroups[static_cast<std::size_t>(g)] : source.getGroup(g)->params;
                EXPECT_TRUE(sameWord(&target.getGroup(g)->params, &expected, offset))
                    << "group " << g << " word " << offset;
            }
        // Whatever was held or applied, the gain derived from the volume must stay finite.
        EXPECT_TRUE(std::isfinite(target.getMasterGainTarget()));
    }
}

TEST(PendingRestoreChunkTest, IsTheAnswerUntilItsOwnRestoreEnds)
{
    PendingRestoreChunk pending;
    juce::MemoryBlock answer;
    // With no restore pending, append reports false and adds nothing.
    EXPECT_FALSE(pending.append(answer));

    // begin returns a token for each restore; the second call makes "second" the newest pending
    // chunk.
    const auto first = pending.begin("first", 5);
    const auto second = pending.begin("second", 6);
    pending.end(first); // an older restore ending must not drop the newer one
    // noRestore matches no restore, so ending it changes nothing.
    pending.end(PendingRestoreChunk::noRestore);
    ASSERT_TRUE(pending.append(answer));
    EXPECT_EQ(answer.toString(), "second");

    // Only ending the newest restore clears the pending chunk.
    pending.end(second);
    answer.reset();
    EXPECT_FALSE(pending.append(answer));
    EXPECT_EQ(answer.getSize(), 0u);
}

// The processor's own entry points.
class ProcessorStateThroughTheProcessor : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(instrumentFile.replaceWithText("x")); }
    void TearDown() override { folder.deleteRecursively(); }

    static Bytes stateOf(CTQR& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return bytesOf(block);
    }

    const juce::File folder = makeUniqueTemporaryFolder("sampler-state-");
    const juce::File instrumentFile = folder.getChildFile("held.zrk");
    // Binary-relative offsets are added to this value: the path's bytes plus its terminator.
    const std::size_t binaryStart = instrumentFile.getFullPathName().toStdString().size() + 1;
};

TEST_F(ProcessorStateThroughTheProcessor, SavesTheEngineAndRestoresOverTheHeldInstrument)
{
    auto processor = makeProcessor();
    const Bytes initial = stateOf(*processor);
    // A fresh processor has an empty path and one group, giving 1 + 600 + 580 bytes.
    ASSERT_EQ(initial.size(), 1u + 600 + 580);
    EXPECT_EQ(initial[0], 0);
    // The 592 bytes after the terminator are the instrument record verbatim.
    EXPECT_TRUE(sameBytes(&initial[1], &processor->instrument.params, 592));

    // The instrument held is the one the state names: only its settings are applied, by the job.
    processor->currentInstrumentPath = instrumentFile.getFullPathName();
    processor->pendingInstrumentPath = instrumentFile.getFullPathName();
    // Parameters 0 and 24 are changed before saving, then moved away, so the restore has something
    // to undo.
    processor->getParameters()[0]->setValue(0.25f);
    processor->getParameters()[24]->setValue(1.0f);
    const Bytes saved = stateOf(*processor);

    processor->getParameters()[0]->setValue(1.0f);
    processor->getParameters()[24]->setValue(0.0f);
    processor->setStateInformation(saved.data(), static_cast<int>(saved.size()));
    // Until the job has applied it, the restored chunk is the answer.
    EXPECT_EQ(stateOf(*processor), saved);
    ASSERT_TRUE(library_test::pumpUntilIdle(*processor));
    // The volume -43.5 equals -60 + 0.25 × 66, a quarter of the way through the -60 to 6 dB range;
    // parameter 24 at 1.0 left group 0's pan at 1.0.
    EXPECT_FLOAT_EQ(processor->instrument.params.volume, -43.5f);
    EXPECT_FLOAT_EQ(processor->instrument.getGroup(0)->params.pan, 1.0f);
    // Once the job has run, the live state saves to the same bytes as the restored chunk.
    EXPECT_EQ(stateOf(*processor), saved);
    EXPECT_FALSE(processor->isLoading());
}

TEST_F(ProcessorStateThroughTheProcessor, MalformedChunksChangeNothing)
{
    auto processor = makeProcessor();
    processor->currentInstrumentPath = instrumentFile.getFullPathName();
    processor->getParameters()[1]->setValue(0.9f);
    const Bytes before = stateOf(*processor);

    // Five thousand bytes with no zero go past the 4096-byte window for the terminator.
    Bytes noZero(5000, 'x');
    Bytes relative = before;
    relative.erase(relative.begin()); // drops the leading '/'

    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"no zero byte", noZero},
        {"relative path", relative},
    };
    for (const auto& c : cases)
    {
        processor->setStateInformation(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(stateOf(*processor), before) << c.what;
    }
    // A null pointer and a negative size are also no-ops.
    processor->setStateInformation(nullptr, 0);
    processor->setStateInformation(before.data(), -5);
    EXPECT_EQ(stateOf(*processor), before);
}

TEST_F(ProcessorStateThroughTheProcessor, ARefusedChunkEndsAsAFailedLoadOfItsPath)
{
    auto processor = makeProcessor();
    auto dialogs = std::make_shared<library_test::FakeDialogs>();
    processor->setLibraryDialogs(dialogs);
    const Bytes before = stateOf(*processor);

    // The chunk with no terminator raises no alert, as the count of exactly one below shows; only
    // the missing-file chunk does.
    Bytes noPath(3000, 'x');
    processor->setStateInformation(noPath.data(), static_cast<int>(noPath.size()));
    const std::string missing = folder.getChildFile("gone.zrk").getFullPathName().toStdString();
    Bytes missingFile(missing.begin(), missing.end());
    // The missing path is followed by a well-formed binary part, so only the path can cause the
    // refusal.
    missingFile.insert(missingFile.end(), before.begin(), before.end());
    processor->setStateInformation(missingFile.data(), static_cast<int>(missingFile.size()));
    // Marked failed where it is refused, before the failure is shown.
    EXPECT_FALSE(processor->lastLoadSucceeded);

    // The alert appears through the message loop, which is pumped for up to 5000 ms.
    ASSERT_TRUE(library_test::pumpUntil([&] { return dialogs->alertMessages.size() > 0; }, 5000.0));
    ASSERT_EQ(dialogs->alertMessages.size(), 1);
    EXPECT_EQ(dialogs->alertMessages[0], "Unable to load this instrument: " + juce::String(missing));
    EXPECT_EQ(dialogs->alertTitles[0], "QUILTON Zezuduv v1");
    EXPECT_FALSE(processor->lastLoadSucceeded);
    EXPECT_FALSE(processor->isLoading());
    // The refused restore left the engine as it was, so the save is unchanged.
    EXPECT_EQ(stateOf(*processor), before);

    // A load asked for after the refusal that ends before the failure is shown keeps its result.
    const auto good = folder.getChildFile("good.zrk").getFullPathName();
    library_test::writeInstrument(good.toStdString(), "Good");
    processor->setStateInformation(missingFile.data(), static_cast<int>(missingFile.size()));
    // This load starts after a second refusal and finishes before that refusal's alert is pumped.
    // The failure shown afterwards must not overwrite the load's success.
    processor->loadInstrument(-1, good);
    ASSERT_TRUE(library_test::loadedWithoutTheMessageLoop(*processor, good));
    ASSERT_TRUE(library_test::pumpUntil([&] { return dialogs->alertMessages.size() == 2; }, 5000.0));
    ASSERT_TRUE(library_test::pumpUntilIdle(*processor));
    EXPECT_TRUE(processor->lastLoadSucceeded);
}

TEST_F(ProcessorStateThroughTheProcessor, RestoreFromAnotherThreadIsTheAnswerAtOnce)
{
    auto processor = makeProcessor();
    processor->currentInstrumentPath = instrumentFile.getFullPathName();
    const Bytes before = stateOf(*processor);
    Bytes restored = before;
    // This writes -12 dB into the volume word, 48 bytes into the binary part.
    putAt(restored, binaryStart + 48, -12.0f);

    // Off the message thread the restore is posted there; until it has run, a save returns the
    // chunk as received and never waits.
    std::thread host([&]
                     { processor->setStateInformation(restored.data(), static_cast<int>(restored.size())); });
    // After the join, setStateInformation has returned, and the message loop is never pumped, so
    // the posted restore has not run.
    host.join();
    EXPECT_EQ(stateOf(*processor), restored);
    // The engine still has its default volume of 0, yet the save already returns the restored
    // bytes.
    EXPECT_EQ(processor->instrument.params.volume, 0.0f);
}

} // namespace
