/*
 * Tests MEmbeddedSoundFile, which reads one sound record found at a byte offset inside an already
 * open container file, and exportRecord, which writes such records from a WAV file or from another
 * embedded record. Container builds a record's bytes: filler, a 24-byte header of format, rate,
 * channels, one fixed 32-bit field and a 64-bit frame count, then the sample data. openContainer
 * writes those bytes to a fresh file in the fixture's temporary folder and opens that file for
 * reading. The tests cover which headers open, how 16-bit and float records read back, reads past
 * the end, allocation-free chunked conversion and export round trips.
 */
#include "engine/MEmbeddedSoundFile.h"
#include "engine/MWaveFile.h"
#include "engine/SoundFileConversionBuffer.h"
#include "platform/Files.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <type_traits>

namespace
{

using test_support::appendLittle;
using test_support::Bytes;

// A container: `prefix` bytes of filler, then one record whose header fields are given and whose
// data is `data`.
struct Container
{
    // Bytes of 0xEE filler before the record. The default of 100 matches RecordCase's default
    // offset.
    std::int64_t prefix = 100;
    // Bytes per sample, as getBytesPerSample reports it. A value of 2 reads as int16 and 4 as
    // float; 0, 3 and 8 are refused.
    std::int32_t sampleFormat = 2;
    std::int32_t sampleRate = 44100;
    std::int32_t numChannels = 1;
    // With one channel and 2-byte samples, 4 frames need exactly the 8 data bytes below.
    std::int64_t numFrames = 4;
    Bytes data = {0, 0, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF}; // int16 0, 32767, -32768, -1

    // Fields go out little-endian in header order, 4 + 4 + 4 + 4 + 8 = 24 bytes, and the data
    // follows directly after them.
    Bytes bytes() const
    {
        Bytes out(static_cast<std::size_t>(prefix), 0xEE);
        appendLittle(out, static_cast<std::uint32_t>(sampleFormat), 4);
        appendLittle(out, static_cast<std::uint32_t>(sampleRate), 4);
        appendLittle(out, static_cast<std::uint32_t>(numChannels), 4);
        appendLittle(out, 0xDEADBEEF, 4);
        appendLittle(out, static_cast<std::uint64_t>(numFrames), 8);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Copies the floats' in-memory bytes, so the record holds the machine's own float layout.
Bytes floatBytes(const std::vector<float>& values)
{
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

class EmbeddedSoundFileTest : public ::testing::Test
{
protected:
    platform::FileHandle openContainer(const Bytes& bytes)
    {
        // Each call gets a new name from the counter, so handles from earlier calls in the same
        // test stay valid.
        const auto path = folder / ("container" + std::to_string(++files));
        test_support::writeFile(path, bytes);
        return platform::openRegularFileForReading(path.string());
    }

    test_support::TempFolder folder{"embedded-sound"};
    int files = 0;
};

struct RecordCase
{
    const char* name;
    Container container;
    bool opens;
    // Offset passed to open(). The default of 100 points just past the default filler.
    std::int64_t offset = 100;
};

// The default container with one field of its record changed.
template <typename Field> Container with(Field Container::*field, std::type_identity_t<Field> value)
{
    // type_identity_t keeps value out of deduction, so with(&Container::numFrames, 5) takes Field
    // from the member pointer and converts the int 5 to int64.
    Container c;
    c.*field = value;
    return c;
}
// Two stereo frames of 4-byte floats, 4 values in 16 data bytes. The values include 1.5 and -2.0,
// which lie outside ±1 and are read back unchanged.
Container floatStereo()
{
    Container c;
    c.sampleFormat = 4;
    c.numChannels = 2;
    c.numFrames = 2;
    c.data = floatBytes({0.5f, -0.25f, 1.5f, -2.0f});
    return c;
}

TEST_F(EmbeddedSoundFileTest, OpensOnlyPlayableRecordsThatLieInsideTheFile)
{
    // Dropping one byte leaves 7 of the 8 data bytes the header promises, so the record runs past
    // the end of the file. One extra byte after the record is allowed.
    Container cutShort;
    cutShort.data.pop_back();
    Container trailingBytes;
    trailingBytes.data.push_back(1);
    // Each case states whether open succeeds. For example, "header cut by the end of file" starts
    // at 109 in a 132-byte file (100 + 24 + 8), so its 24-byte header would end at byte 133.
    // "frames beyond the file" asks for 5 frames, which need 10 bytes where 8 exist.
    const RecordCase cases[] = {
        {"valid 16-bit mono", Container{}, true},
        {"valid float stereo", floatStereo(), true},
        {"valid at offset 0",
         []
         {
             Container c;
             c.prefix = 0;
             return c;
         }(),
         true, 0},
        {"record followed by more data", trailingBytes, true},
        {"format 0", with(&Container::sampleFormat, 0), false},
        {"format 3", with(&Container::sampleFormat, 3), false},
        {"format 8", with(&Container::sampleFormat, 8), false},
        {"0 channels", with(&Container::numChannels, 0), false},
        {"3 channels", with(&Container::numChannels, 3), false},
        {"negative channels", with(&Container::numChannels, -1), false},
        {"1 frame", with(&Container::numFrames, 1), false},
        {"0 frames", with(&Container::numFrames, 0), false},
        {"negative frames", with(&Container::numFrames, -4), false},
        {"frames overflowing 64 bits", with(&Container::numFrames, INT64_MAX), false},
        {"frames beyond the file", with(&Container::numFrames, 5), false},
        {"data cut by the end of file", cutShort, false},
        {"rate 0", with(&Container::sampleRate, 0), false},
        {"negative rate", with(&Container::sampleRate, -44100), false},
        {"offset beyond the file", Container{}, false, 1000},
        {"header cut by the end of file", Container{}, false, 100 + 8 + 1},
        {"negative offset", Container{}, false, -1},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::FileHandle container = openContainer(c.container.bytes());
        ASSERT_TRUE(container);
        MEmbeddedSoundFile sound;
        EXPECT_EQ(sound.open("ignored", container.get(), c.offset), c.opens);
        EXPECT_EQ(sound.isOpen(), c.opens);
        if (c.opens)
        {
            EXPECT_EQ(sound.getNumChannels(), c.container.numChannels);
            EXPECT_EQ(sound.getNumFrames(), static_cast<std::uint64_t>(c.container.numFrames));
            EXPECT_EQ(sound.getSampleRate(), 44100);
            EXPECT_EQ(sound.getBytesPerSample(), c.container.sampleFormat);
            // For the default record the expected size is the 24-byte header plus frames times
            // bytes per sample: 24 + 4 × 2 = 32.
            EXPECT_EQ(sound.getByteSize(), 24u + c.container.numFrames * c.container.sampleFormat);
        }
        std::int16_t ints[8]{};
        // int16 reads return frames only for an opened 2-byte record. Failed opens and float
        // records read nothing.
        EXPECT_EQ(sound.readInt16(ints, 1) > 0, c.opens && c.container.sampleFormat == 2);
    }

    MEmbeddedSoundFile noContainer;
    // A null container handle fails to open even at offset 0.
    EXPECT_FALSE(noContainer.open("x.wav", nullptr, 0));
}

TEST_F(EmbeddedSoundFileTest, Reads16BitRecordsAsInt16AndScaledFloats)
{
    platform::FileHandle container = openContainer(Container{}.bytes());
    MEmbeddedSoundFile sound;
    ASSERT_TRUE(sound.open("", container.get(), 100));
    EXPECT_FALSE(sound.hasLoop());
    EXPECT_FALSE(sound.hasUnityNote());

    std::int16_t ints[5]{9, 9, 9, 9, 9};
    // Positions count frames: from frame 1 only three frames remain, and the fourth slot keeps its
    // 9.
    sound.seek(1);
    EXPECT_EQ(sound.readInt16(ints, 3), 3u);
    EXPECT_EQ(ints[0], 32767);
    EXPECT_EQ(ints[1], -32768);
    EXPECT_EQ(ints[2], -1);
    EXPECT_EQ(ints[3], 9);

    float floats[4]{};
    sound.seek(0);
    EXPECT_EQ(sound.readFloat(floats, 4), 4u);
    EXPECT_EQ(floats[0], 0.0f);
    // 16-bit samples scale by 1/32768, so 32767 falls just short of 1.0 and -32768 gives exactly
    // -1.
    EXPECT_EQ(floats[1], 32767.0f / 32768.0f);
    EXPECT_EQ(floats[2], -1.0f);
    EXPECT_EQ(floats[3], -1.0f / 32768.0f);

    sound.close(); // the container is not the reader's to close
    EXPECT_TRUE(sound.isOpen());
    sound.seek(UINT64_MAX); // overflowing positions read nothing
    EXPECT_EQ(sound.readFloat(floats, 1), 0u);
}

TEST_F(EmbeddedSoundFileTest, ReadsFloatRecordsAsFloatsOnly)
{
    platform::FileHandle container = openContainer(floatStereo().bytes());
    MEmbeddedSoundFile sound;
    ASSERT_TRUE(sound.open("", container.get(), 100));
    float floats[4]{};
    sound.seek(1);
    EXPECT_EQ(sound.readFloat(floats, 2), 1u) << "only one frame left";
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], -2.0f);
    std::int16_t ints[4]{};
    sound.seek(0);
    // A float record has no int16 reading, so the read returns 0 frames.
    EXPECT_EQ(sound.readInt16(ints, 2), 0u);
}

// Long 16-bit records read as floats go in chunks through the conversion area lent to the thread,
// without allocating.
TEST_F(EmbeddedSoundFileTest, LongFloatReadsOf16BitRecordsNeedNoAllocation)
{
    // 100000 stereo frames whose samples count up and wrap through every 16-bit pattern.
    Container c;
    c.numChannels = 2;
    c.numFrames = 100000;
    c.data.clear();
    for (std::int64_t i = 0; i < c.numFrames * 2; ++i)
        appendLittle(c.data, static_cast<std::uint16_t>(i % 65536), 2);
    platform::FileHandle container = openContainer(c.bytes());
    MEmbeddedSoundFile sound;
    ASSERT_TRUE(sound.open("", container.get(), 100));
    std::vector<float> floats(200000);
    sound_file::ConversionBuffer buffer;
    // The buffer is lent before the counter starts, so its own setup is not counted as an
    // allocation.
    const sound_file::LentConversionBuffer lent(buffer);

    test_support::ScopedAllocationCounter counter;
    sound.seek(0);
    ASSERT_EQ(sound.readFloat(floats.data(), 100000), 100000u);
    EXPECT_EQ(counter.allocations(), 0);
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_EQ(floats[i], static_cast<float>(static_cast<std::int16_t>(i % 65536)) / 32768.0f) << i;
}

// Export writes a record that the embedded reader plays back; a closed WAV source is opened for it
// and closed again.
TEST_F(EmbeddedSoundFileTest, ExportedRecordsReadBackAsTheSource)
{
    // A 3-frame, 24-bit stereo source holding the full-scale extremes and values too small for
    // 16-bit resolution.
    const auto wavPath = folder / "source.wav";
    test_support::WavBuilder()
        .channels(2)
        .bits(24)
        .sampleRate(48000)
        .samples({0x7FFFFF, -0x800000, 0x100, -0x101, 5, 6})
        .writeTo(wavPath);
    MWaveFile wave;
    ASSERT_TRUE(wave.open(wavPath.string(), nullptr, 0));
    // The WAV file is closed before export to check that exportRecord opens the source itself,
    // leaves it closed and returns openSoundFileCount to its earlier value.
    wave.close();
    const std::int32_t openBefore = openSoundFileCount.load();

    for (const std::int32_t format : {2, 4})
    {
        SCOPED_TRACE(format);
        const auto recordPath = folder / ("record" + std::to_string(format));
        {
            std::FILE* out = std::fopen(recordPath.string().c_str(), "wb");
            ASSERT_NE(out, nullptr);
            EXPECT_TRUE(wave.exportRecord(out, format));
            std::fclose(out);
        }
        EXPECT_FALSE(wave.isOpen());
        EXPECT_EQ(openSoundFileCount.load(), openBefore);

        platform::FileHandle container = platform::openRegularFileForReading(recordPath.string());
        MEmbeddedSoundFile sound;
        ASSERT_TRUE(sound.open("", container.get(), 0));
        EXPECT_EQ(sound.getSampleRate(), 48000);
        EXPECT_EQ(sound.getNumChannels(), 2);
        EXPECT_EQ(sound.getNumFrames(), 3u);
        std::vector<float> fromRecord(6), fromWave(6);
        // The reference floats are read straight from the WAV file for comparison.
        wave.reopen();
        ASSERT_EQ(wave.readFloat(fromWave.data(), 3), 3u);
        wave.close();
        sound.seek(0);
        ASSERT_EQ(sound.readFloat(fromRecord.data(), 3), 3u);
        // A float record keeps the WAV floats exactly. A 16-bit record keeps only the coarser
        // values: 0x7FFFFF gives 32767, 0x100 gives 1, -0x101 gives -1, and 5 and 6 give 0.
        if (format == 4)
            EXPECT_EQ(fromRecord, fromWave);
        else
            EXPECT_EQ(fromRecord,
                      (std::vector<float>{32767 / 32768.0f, -1.0f, 1 / 32768.0f, -1 / 32768.0f, 0.0f, 0.0f}));
    }

    std::FILE* out = std::fopen((folder / "bad").string().c_str(), "wb");
    // Format 3 and a null stream are both refused.
    EXPECT_FALSE(wave.exportRecord(out, 3));
    EXPECT_FALSE(wave.exportRecord(nullptr, 2));
    std::fclose(out);
}

// Embedded sources export too: a 16-bit record re-exported as floats keeps its values; a float record
// has no int16 reading, so its 16-bit export comes out as a silent record and reports failure.
TEST_F(EmbeddedSoundFileTest, EmbeddedRecordsExportThroughTheirOwnReads)
{
    platform::FileHandle source16 = openContainer(Container{}.bytes());
    platform::FileHandle sourceFloat = openContainer(floatStereo().bytes());
    MEmbeddedSoundFile sound16, soundFloat;
    ASSERT_TRUE(sound16.open("", source16.get(), 100));
    ASSERT_TRUE(soundFloat.open("", sourceFloat.get(), 100));

    const auto asFloats = folder / "as-floats";
    const auto asInts = folder / "as-ints";
    std::FILE* out = std::fopen(asFloats.string().c_str(), "wb");
    EXPECT_TRUE(sound16.exportRecord(out, 4));
    std::fclose(out);
    out = std::fopen(asInts.string().c_str(), "wb");
    EXPECT_FALSE(soundFloat.exportRecord(out, 2));
    std::fclose(out);

    platform::FileHandle exported = platform::openRegularFileForReading(asFloats.string());
    MEmbeddedSoundFile floats;
    ASSERT_TRUE(floats.open("", exported.get(), 0));
    std::vector<float> values(4);
    ASSERT_EQ(floats.readFloat(values.data(), 4), 4u);
    EXPECT_EQ(values, (std::vector<float>{0.0f, 32767.0f / 32768.0f, -1.0f, -1.0f / 32768.0f}));

    exported = platform::openRegularFileForReading(asInts.string());
    MEmbeddedSoundFile ints;
    ASSERT_TRUE(ints.open("", exported.get(), 0));
    std::vector<std::int16_t> silent(4, 1);
    // Two stereo frames fill all 4 slots, overwriting the initial 1s with zeros.
    ASSERT_EQ(ints.readInt16(silent.data(), 2), 2u);
    EXPECT_EQ(silent, (std::vector<std::int16_t>{0, 0, 0, 0}));
}

} // namespace
