/*
 * Writes WAV files into a temporary folder with WavBuilder and checks MWaveFile against them: how
 * each sample width converts to 16-bit integers and floats, how long reads continue across
 * conversion chunks and short ones stop at the file's end, which chunk layouts open and what loop
 * and unity note they yield, and how the shared count of open sound files follows open, close,
 * reopen and destruction. Conversions go through the ConversionBuffer lent to the current thread,
 * keep each thread's own values and allocate nothing once a buffer is lent.
 */
#include "engine/MWaveFile.h"
#include "engine/SoundFileConversionBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>

namespace
{

using test_support::WavBuilder;
using test_support::WavLoop;

class WaveFileTest : public ::testing::Test
{
protected:
    // Writes the builder's bytes under name in the temporary folder and returns the path; tests
    // needing several files give them different names, and writing under the same name replaces
    // the file.
    std::string write(const WavBuilder& builder, const std::string& name = "sound.wav")
    {
        const auto path = folder / name;
        builder.writeTo(path);
        return path.string();
    }

    test_support::TempFolder folder{"wave-file"};
};

// ---------------------------------------------------------------------------------------------
// Conversions

struct ConversionCase
{
    // Each case stores raw values at the given width and channel count and lists, in file order,
    // the exact int16 and float values expected for them.
    const char* name;
    std::uint16_t bits;
    std::uint16_t channels;
    std::vector<std::int32_t> stored;
    std::vector<std::int16_t> asInt16;
    std::vector<float> asFloat;
};

// 2^-23, one 24-bit step as a float.
constexpr float twoToMinus23 = 1.0f / 8388608.0f;

// 8-bit data is unsigned around 128, so 0x00 gives −128·256 = −32768 and 0xFF gives 127·256 =
// 32512, floats over 128; 16-bit passes through, floats over 32768. For int16, 24-bit and 32-bit
// drop their low 8 and 16 bits toward zero, so −257 at 24 bits gives −1 and 0x1FF gives 1, while
// floats keep every bit scaled by 2^-23 and 2^-31.
const ConversionCase conversionCases[] = {
    {"8-bit stereo silence", 8, 2, {0x80, 0x80}, {0, 0}, {0.0f, 0.0f}},
    {"8-bit mono around 128",
     8,
     1,
     {0x00, 0xFF, 0x81, 0x7F},
     {-32768, 32512, 256, -256},
     {-1.0f, 127.0f / 128.0f, 1.0f / 128.0f, -1.0f / 128.0f}},
    {"16-bit mono extremes",
     16,
     1,
     {0, 32767, -32768, -1},
     {0, 32767, -32768, -1},
     {0.0f, 32767.0f / 32768.0f, -1.0f, -1.0f / 32768.0f}},
    {"16-bit stereo keeps file order",
     16,
     2,
     {1000, -2000},
     {1000, -2000},
     {1000.0f / 32768.0f, -2000.0f / 32768.0f}},
    {"24-bit extremes", 24, 1, {0x7FFFFF, -0x800000}, {32767, -32768}, {8388607.0f * twoToMinus23, -1.0f}},
    {"24-bit truncates toward zero",
     24,
     2,
     {255, -255, 256, -256, -257, 0x1FF},
     {0, 0, 1, -1, -1, 1},
     {255 * twoToMinus23, -255 * twoToMinus23, 256 * twoToMinus23, -256 * twoToMinus23, -257 * twoToMinus23,
      0x1FF * twoToMinus23}},
    {"32-bit full scale clamps", 32, 1, {INT32_MAX, INT32_MIN}, {32767, -32768}, {1.0f, -1.0f}},
    {"32-bit truncates toward zero",
     32,
     2,
     {65535, -65535, 65536, -65537},
     {0, 0, 1, -1},
     {65535.0f / 2147483648.0f, -65535.0f / 2147483648.0f, 65536.0f / 2147483648.0f,
      -65537.0f / 2147483648.0f}},
};

TEST_F(WaveFileTest, ConvertsEverySampleSizeToInt16AndFloat)
{
    for (const ConversionCase& c : conversionCases)
    {
        SCOPED_TRACE(c.name);
        MWaveFile wave;
        ASSERT_TRUE(
            wave.open(write(WavBuilder().bits(c.bits).channels(c.channels).samples(c.stored)), nullptr, 0));
        // Frames count all channels once: 2 stereo values make 1 frame.
        const std::uint64_t frames = c.stored.size() / c.channels;
        EXPECT_EQ(wave.getNumFrames(), frames);
        EXPECT_EQ(wave.getBytesPerSample(), c.bits / 8);

        // One extra slot preset to 0x5555 catches a read that writes past frames × channels
        // values.
        std::vector<std::int16_t> ints(c.stored.size() + 1, 0x5555);
        // Each kind of read starts again from frame 0.
        wave.seek(0);
        EXPECT_EQ(wave.readInt16(ints.data(), frames), frames);
        EXPECT_EQ(std::vector<std::int16_t>(ints.begin(), ints.end() - 1), c.asInt16);
        EXPECT_EQ(ints.back(), 0x5555) << "wrote past the frames asked for";

        std::vector<float> floats(c.stored.size());
        wave.seek(0);
        EXPECT_EQ(wave.readFloat(floats.data(), frames), frames);
        for (std::size_t i = 0; i < floats.size(); ++i)
            EXPECT_EQ(floats[i], c.asFloat[i]) << "value " << i; // exact, to the bit
    }
}

// A read larger than the conversion buffer goes in chunks; frames continue across the seam.
TEST_F(WaveFileTest, LongReadsContinueAcrossConversionChunks)
{
    constexpr std::size_t frames = 100000; // 16-bit stereo: 66,150 frames fill one chunk
    std::vector<std::int32_t> stored(frames * 2);
    // Values cycle through the whole 16-bit range, so a frame out of place at a chunk seam shows
    // up as a mismatch.
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<std::int32_t>(i % 65536) - 32768;
    MWaveFile wave;
    ASSERT_TRUE(wave.open(write(WavBuilder().channels(2).samples(stored)), nullptr, 0));

    std::vector<std::int16_t> ints(stored.size());
    // The first read follows the open directly and is checked from frame 0.
    ASSERT_EQ(wave.readInt16(ints.data(), frames), frames);
    std::vector<float> floats(stored.size());
    wave.seek(0);
    ASSERT_EQ(wave.readFloat(floats.data(), frames), frames);
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        ASSERT_EQ(ints[i], stored[i]) << i;
        ASSERT_EQ(floats[i], static_cast<float>(stored[i]) / 32768.0f) << i;
    }

    // 24-bit takes the conversion path for both kinds of read.
    std::vector<std::int32_t> wide(frames * 2);
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<std::int32_t>(i * 37 % 16777216) - 8388608;
    MWaveFile wave24;
    ASSERT_TRUE(wave24.open(write(WavBuilder().channels(2).bits(24).samples(wide), "wide.wav"), nullptr, 0));
    // Seeking to frame 70,000 makes the read start at value 140,000 of the interleaved data and
    // run to the last frame.
    wave24.seek(70000);
    ASSERT_EQ(wave24.readInt16(ints.data(), frames - 70000), frames - 70000);
    for (std::size_t i = 0; i < (frames - 70000) * 2; ++i)
        ASSERT_EQ(ints[i], wide[i + 140000] * 256 / 65536) << i;
}

TEST_F(WaveFileTest, ShortReadsReportTheFramesDeliveredAndReadsOnClosedFilesNone)
{
    MWaveFile wave;
    std::vector<std::int16_t> ints(8, 7);
    std::vector<float> floats(8, 7.0f);
    // Before any open both reads deliver nothing.
    EXPECT_EQ(wave.readInt16(ints.data(), 4), 0u);
    EXPECT_EQ(wave.readFloat(floats.data(), 4), 0u);

    // Three mono 24-bit frames whose values shifted down by 8 bits are 1, 2 and 3.
    ASSERT_TRUE(wave.open(write(WavBuilder().bits(24).samples({1 << 8, 2 << 8, 3 << 8})), nullptr, 0));
    wave.seek(1);
    // From frame 1 only two frames remain, so the read reports 2 and leaves ints[2] at its
    // previous 7.
    EXPECT_EQ(wave.readInt16(ints.data(), 8), 2u);
    EXPECT_EQ(ints[0], 2);
    EXPECT_EQ(ints[1], 3);
    EXPECT_EQ(ints[2], 7);
    wave.seek(std::uint64_t{1} << 62); // far beyond the file: nothing to read, no failure
    EXPECT_EQ(wave.readFloat(floats.data(), 8), 0u);
    // The largest frame index also reads nothing.
    wave.seek(UINT64_MAX);
    EXPECT_EQ(wave.readFloat(floats.data(), 8), 0u);

    // After close a read delivers nothing, though the header values stay readable.
    wave.close();
    EXPECT_EQ(wave.readInt16(ints.data(), 1), 0u);
}

// ---------------------------------------------------------------------------------------------
// The chunk walk

struct WalkCase
{
    // opens says whether open must succeed; the other fields are checked only when it does, left
    // at 0 and false for files without loop or unity note.
    const char* name;
    WavBuilder wav;
    bool opens;
    std::uint64_t frames = 0;
    bool hasLoop = false;
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = 0;
    bool hasUnityNote = false;
    std::uint8_t unityNote = 0;
};

// Four mono 16-bit frames with the values 1 to 4.
WavBuilder fourFrames()
{
    return WavBuilder().samples({1, 2, 3, 4});
}

// Offsets count 12 bytes of RIFF header, 24 of fmt chunk and 8 per chunk header: a cut at
// 12+24+8+5 leaves 5 data bytes, two whole frames; a cut at 12+24+16+4 ends inside the header
// after the 16-byte data chunk and still gives 4 frames. Sizes with the top bit set fail; a data
// size past the file shrinks to what the file holds. In smpl the first loop wins and only the
// unity note's low byte counts (0x1234 gives 0x34); huge smpl or cue counts are harmless after
// data but swallow it before.
std::vector<WalkCase> walkCases()
{
    // A 3-byte body makes an odd-sized chunk for the pad-byte cases.
    const test_support::Bytes junk3{1, 2, 3};
    return {
        {"plain", fourFrames(), true, 4},
        {"16-byte fmt", fourFrames().fmtSize(16), true, 4},
        {"18-byte fmt", fourFrames().fmtSize(18), true, 4},
        {"20-byte fmt", fourFrames().fmtSize(20), true, 4},
        {"fmt cut below 16 bytes by the end of file",
         WavBuilder().remove("data").fmtSize(16).truncate(12 + 8 + 12), false},
        {"block alignment 0 means packed", fourFrames().channels(2).blockAlign(0), true, 2},
        {"non-packed block alignment", fourFrames().channels(2).blockAlign(6), false},
        {"0 bits", fourFrames().bits(0), false},
        {"12 bits", fourFrames().bits(12), false},
        {"64 bits", fourFrames().bits(64), false},
        {"format tag 3", fourFrames().formatTag(3), false},
        {"extensible format tag", fourFrames().formatTag(0xFFFE), false},
        {"0 channels", fourFrames().channels(0), false},
        {"3 channels", WavBuilder().channels(3).samples({1, 2, 3}), false},
        {"not RIFF", fourFrames().riffTag("RIFX"), false},
        {"not WAVE", fourFrames().waveTag("AVI "), false},
        {"shorter than a RIFF header", fourFrames().truncate(11), false},
        {"data before fmt", fourFrames().order({"data", "fmt "}), false},
        {"no data", fourFrames().remove("data"), false},
        {"no fmt", fourFrames().remove("fmt "), false},
        {"empty data", WavBuilder(), true, 0},
        {"RIFF size below 5 skips the walk", fourFrames().riffSize(4), false},
        {"RIFF size ending after fmt", fourFrames().riffSize(4 + 8 + 16), false},
        {"RIFF size beyond the file", fourFrames().riffSize(0xFFFFFFFF), true, 4},
        {"negative chunk size",
         fourFrames().chunk("junk", junk3).order({"fmt ", "junk"}).declaredSize("junk", 0x80000000), false},
        {"negative data size", fourFrames().declaredSize("data", 0xFFFFFFF0), false},
        {"data size beyond the file", fourFrames().declaredSize("data", 0x7FFFFFFF), true, 4},
        {"oversized chunk before data",
         fourFrames().chunk("junk", junk3).order({"fmt ", "junk"}).declaredSize("junk", 0x7FFFFFFF), false},
        {"file cut inside data", fourFrames().truncate(12 + 24 + 8 + 5), true, 2},
        {"file cut inside a chunk header after data",
         fourFrames().chunk("LIST", junk3).truncate(12 + 24 + 16 + 4), true, 4},
        {"smpl with two loops gives the first", fourFrames().smpl(64, {{1, 3}, {0, 2}}), true, 4, true, 1, 3,
         true, 64},
        {"smpl with loop count 0", fourFrames().smpl(72, {}), true, 4, false, 0, 0, true, 72},
        {"smpl unity note is the low byte", fourFrames().smpl(0x1234, {}), true, 4, false, 0, 0, true, 0x34},
        {"smpl before data, with extra bytes skipped",
         fourFrames().smpl(60, {{0, 2}}, std::nullopt, {9, 9, 9, 9}).order({"fmt ", "smpl"}), true, 4, true,
         0, 2, true, 60},
        {"smpl declared shorter than its loops",
         fourFrames().smpl(60, {{1, 2}}).order({"fmt ", "smpl"}).declaredSize("smpl", 36), true, 4, true, 1,
         2, true, 60},
        {"huge smpl loop count after data", fourFrames().smpl(60, {{1, 2}}, 0xFFFFFFFF), true, 4, true, 1, 2,
         true, 60},
        {"huge smpl loop count swallows what follows",
         fourFrames().smpl(60, {{1, 2}}, 0xFFFFFFFF).order({"fmt ", "smpl"}), false},
        {"cue before data", fourFrames().cue(2).order({"fmt ", "cue "}), true, 4},
        {"huge cue count after data", fourFrames().cue(0xFFFFFFFF, 1), true, 4},
        {"huge cue count swallows what follows", fourFrames().cue(0xFFFFFFFF, 1).order({"fmt ", "cue "}),
         false},
        {"inst of size 7 skips 8 bytes", fourFrames().inst(7).order({"fmt ", "inst"}), true, 4},
        {"odd chunk without pad byte", fourFrames().chunk("junk", junk3).order({"fmt ", "junk"}), true, 4},
        {"odd chunk followed by a pad byte", fourFrames().chunk("junk", junk3, true).order({"fmt ", "junk"}),
         false},
    };
}

TEST_F(WaveFileTest, ChunkWalkAcceptsWhatItCanReadAndRejectsTheRest)
{
    // A failed open leaves the count unchanged and each MWaveFile leaves scope at the end of its
    // iteration, so after the loop the count is back where it started.
    const std::int32_t openBefore = openSoundFileCount.load();
    for (const WalkCase& c : walkCases())
    {
        SCOPED_TRACE(c.name);
        MWaveFile wave;
        ASSERT_EQ(wave.open(write(c.wav), nullptr, 0), c.opens);
        EXPECT_EQ(wave.isOpen(), c.opens);
        EXPECT_EQ(openSoundFileCount.load(), openBefore + (c.opens ? 1 : 0));
        // A failed open reports no frames, 44,100 Hz and 2 channels.
        if (!c.opens)
        {
            EXPECT_EQ(wave.getNumFrames(), 0u);
            EXPECT_EQ(wave.getSampleRate(), 44100);
            EXPECT_EQ(wave.getNumChannels(), 2);
            continue;
        }
        EXPECT_EQ(wave.getNumFrames(), c.frames);
        EXPECT_EQ(wave.hasLoop(), c.hasLoop);
        EXPECT_EQ(wave.getLoopStart(), c.loopStart);
        EXPECT_EQ(wave.getLoopEnd(), c.loopEnd);
        EXPECT_EQ(wave.hasUnityNote(), c.hasUnityNote);
        EXPECT_EQ(wave.getUnityNote(), c.unityNote);
    }
    EXPECT_EQ(openSoundFileCount.load(), openBefore);
}

// A 7-byte "inst" with its pad byte is stepped over; any other odd chunk is not.
TEST_F(WaveFileTest, InstOfSizeSevenIsSkippedAsEightBytesAndOtherOddChunksAsTheirSize)
{
    MWaveFile padded;
    EXPECT_TRUE(padded.open(write(fourFrames().inst(7).order({"fmt ", "inst"})), nullptr, 0))
        << "7 bytes and the pad byte skipped";
    MWaveFile unpadded;
    // An "inst" of 5 bytes plus a pad byte: skipped by 5, so the pad byte breaks the next header.
    EXPECT_FALSE(unpadded.open(
        write(fourFrames().chunk("inst", {1, 2, 3, 4, 5}, true).order({"fmt ", "inst"}), "b.wav"), nullptr,
        0));
}

TEST_F(WaveFileTest, TakesFormatFieldsAndRiffSize)
{
    // Six 24-bit values in 2 channels make 3 frames of 3 bytes each.
    const WavBuilder builder =
        WavBuilder().channels(2).bits(24).sampleRate(96000).samples({1, 2, 3, 4, 5, 6});
    MWaveFile wave;
    ASSERT_TRUE(wave.open(write(builder), nullptr, 0));
    EXPECT_EQ(wave.getSampleRate(), 96000);
    EXPECT_EQ(wave.getNumChannels(), 2);
    EXPECT_EQ(wave.getBytesPerSample(), 3);
    EXPECT_EQ(wave.getNumFrames(), 3u);
    // The file length less 8 bytes, the RIFF tag and its size field.
    EXPECT_EQ(wave.getByteSize(), builder.bytes().size() - 8);
}

// ---------------------------------------------------------------------------------------------
// Opening, closing and the open-file count

TEST_F(WaveFileTest, OpenFileCountFollowsEveryOpenAndClose)
{
    // A loop from frame 0 to 3 in smpl, so getLoopEnd after reopen shows that the header was read.
    const std::string path = write(fourFrames().smpl(50, {{0, 3}}));
    const std::int32_t before = openSoundFileCount.load();
    {
        MWaveFile wave;
        MWaveFile missing;
        // Neither a missing file nor a folder opens, and neither changes the count.
        EXPECT_FALSE(missing.open((folder / "missing.wav").string(), nullptr, 0));
        EXPECT_FALSE(missing.open(folder.path().string(), nullptr, 0)) << "a folder does not open";
        EXPECT_EQ(openSoundFileCount.load(), before);

        ASSERT_TRUE(wave.open(path, nullptr, 0));
        EXPECT_EQ(openSoundFileCount.load(), before + 1);
        // Opening again while open keeps the count at one.
        ASSERT_TRUE(wave.open(path, nullptr, 0)) << "opening again replaces the open file";
        EXPECT_EQ(openSoundFileCount.load(), before + 1);
        // A second close does not lower the count again.
        wave.close();
        wave.close();
        EXPECT_EQ(openSoundFileCount.load(), before);
        EXPECT_FALSE(wave.isOpen());
        EXPECT_EQ(wave.getNumFrames(), 4u) << "closing keeps what the header said";

        // reopen opens the stored path again and parses it anew; the loop end and frame 2, value
        // 3, come back from the file.
        wave.reopen();
        EXPECT_TRUE(wave.isOpen());
        wave.reopen(); // already open: nothing
        EXPECT_EQ(openSoundFileCount.load(), before + 1);
        EXPECT_EQ(wave.getLoopEnd(), 3u);
        std::int16_t value = 0;
        wave.seek(2);
        EXPECT_EQ(wave.readInt16(&value, 1), 1u);
        EXPECT_EQ(value, 3);
    }
    EXPECT_EQ(openSoundFileCount.load(), before) << "the destructor closes";

    // Reopening parses again: a file replaced by a damaged one no longer opens.
    MWaveFile wave;
    ASSERT_TRUE(wave.open(path, nullptr, 0));
    wave.close();
    // Same default name as before, so this replaces the file at path with one of 0 bits.
    write(fourFrames().bits(0));
    wave.reopen();
    EXPECT_FALSE(wave.isOpen());
    EXPECT_EQ(openSoundFileCount.load(), before);
}

TEST_F(WaveFileTest, FileNameIsTheTextAfterTheLastSeparator)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    // The name is what follows the last separator of the full path.
    const std::string path = write(fourFrames(), "kick.wav");
    MWaveFile named;
    ASSERT_TRUE(named.open(path, nullptr, 0));
    EXPECT_EQ(named.getFileName(), "kick.wav");
    EXPECT_EQ(named.getPath(), path);

    MWaveFile relative;
    EXPECT_FALSE(relative.open("no-folder.wav", nullptr, 0)); // missing: the path is not kept
    EXPECT_EQ(relative.getFileName(), "") << "no separator: the unchanged (empty) name";
}

// ---------------------------------------------------------------------------------------------
// Threads and allocations

// Conversions on two threads at once, each through the area lent to it, get their own file's values.
TEST_F(WaveFileTest, ConversionBuffersArePerThread)
{
    constexpr std::size_t frames = 90000; // more than one conversion chunk of 24-bit stereo
    std::vector<std::int32_t> first(frames * 2), second(frames * 2);
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        // Every value is a multiple of 256, so its int16 conversion is exactly value/256; the two
        // files differ in sign and period, so values from the other file would not match.
        first[i] = static_cast<std::int32_t>(i % 8000) * 256;
        second[i] = -static_cast<std::int32_t>(i % 7000) * 256;
    }
    const std::string paths[2] = {write(WavBuilder().channels(2).bits(24).samples(first), "a.wav"),
                                  write(WavBuilder().channels(2).bits(24).samples(second), "b.wav")};
    const std::vector<std::int32_t>* expected[2] = {&first, &second};

    // Each thread writes only its own slot and the main thread reads them after join; −1 marks a
    // failed open.
    int mismatches[2] = {0, 0};
    auto reader = [&](int which)
    {
        // Each thread lends its own buffer for as long as lent lives, so the conversions on that
        // thread use it.
        sound_file::ConversionBuffer buffer;
        const sound_file::LentConversionBuffer lent(buffer);
        MWaveFile wave;
        if (!wave.open(paths[which], nullptr, 0))
        {
            mismatches[which] = -1;
            return;
        }
        std::vector<std::int16_t> values(frames * 2);
        // Twenty rounds from frame 0 give the threads time to overlap; a short read or the first
        // wrong value adds one mismatch for the round.
        for (int round = 0; round < 20; ++round)
        {
            wave.seek(0);
            if (wave.readInt16(values.data(), frames) != frames)
                ++mismatches[which];
            for (std::size_t i = 0; i < values.size(); ++i)
                if (values[i] != (*expected[which])[i] / 256)
                {
                    ++mismatches[which];
                    break;
                }
        }
    };
    std::thread a(reader, 0), b(reader, 1);
    a.join();
    b.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

// The streaming thread and a load read through the area their owner lent the thread: reads allocate
// nothing.
TEST_F(WaveFileTest, ReadsThroughALentConversionBufferAllocateNothing)
{
    // 24-bit stereo takes the conversion path, which here goes through the lent buffer.
    MWaveFile wave;
    ASSERT_TRUE(wave.open(
        write(WavBuilder().bits(24).channels(2).samples(std::vector<std::int32_t>(2000, 77))), nullptr, 0));
    std::vector<std::int16_t> ints(2000);
    std::vector<float> floats(2000);
    // Lent before the counter starts, so setting it up is not counted.
    sound_file::ConversionBuffer buffer;
    const sound_file::LentConversionBuffer lent(buffer);

    // Only what happens from here to the check counts: two reads of 1,000 frames and a seek.
    test_support::ScopedAllocationCounter counter;
    wave.seek(0);
    EXPECT_EQ(wave.readInt16(ints.data(), 1000), 1000u);
    wave.seek(0);
    EXPECT_EQ(wave.readFloat(floats.data(), 1000), 1000u);
    wave.seek(500);
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
