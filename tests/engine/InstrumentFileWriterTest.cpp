// The instrument file writer is what tests and demo instruments are made with: check that it lays the
// format out as the reader reads it, and that embedded records it writes play back.

#include "tests/support/InstrumentFileWriter.h"
#include "engine/MEmbeddedSoundFile.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

using namespace test_support;

// Assembles count bytes little-endian by walking from the last byte down and shifting eight bits
// each step; bytes C8 00 00 00 give 200. at() throws on an offset beyond the buffer instead of
// reading past it.
std::int64_t readLittle(const Bytes& bytes, std::size_t offset, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    return static_cast<std::int64_t>(value);
}

TEST(InstrumentFileWriterTest, WritesTheHeadInReadingOrder)
{
    InstrumentFile file;
    file.instrumentName = "Pno";
    file.instrumentVendor = "";
    file.backgroundImage = {1, 2, 3};
    file.layoutXml.clear();
    file.extraStrings = {"x", "yz"};
    const WrittenInstrument written = file.write();
    const Bytes& b = written.bytes;

    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZRK ");
    // The version sits in the four bytes after the four-byte magic.
    EXPECT_EQ(readLittle(b, 4, 4), 200);
    EXPECT_EQ(b[8], 1);
    // The name is written with its zero byte, so "Pno" takes four bytes and the vendor starts at
    // 13.
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 13), std::string("Pno\0", 4));
    EXPECT_EQ(written.field("instrumentVendor").offset, 13u);
    // An empty vendor is a single zero byte at 13, putting the parameter block at 14.
    EXPECT_EQ(written.field("params").offset, 14u);
    EXPECT_EQ(readLittle(b, 14 + 4, 4), 44100) << "requestedStreamBufferLength";
    EXPECT_EQ(readLittle(b, 14 + 12, 4), 1) << "requestedStream16Bit";
    // The parameter block is 592 bytes long.
    const std::size_t afterParams = 14 + 592;
    EXPECT_EQ(written.field("infoText").offset, afterParams);
    // The empty info text takes one byte, so the four-byte image length starts at +1 and the three
    // image bytes at +5.
    EXPECT_EQ(readLittle(b, afterParams + 1, 4), 3) << "image length";
    EXPECT_EQ(written.field("backgroundImage").offset, afterParams + 5);
    EXPECT_EQ(written.field("layoutXml").offset, afterParams + 8);
    EXPECT_EQ(readLittle(b, afterParams + 9, 4), 2) << "extra string count";
    // The extra count ends at +12 and "x" with its zero byte takes +13 and +14, so the second
    // string starts at +15.
    EXPECT_EQ(written.field("extraStrings[1]").offset, afterParams + 15);
    EXPECT_EQ(written.field("groupCount").offset, afterParams + 18);
    // "yz" and its zero byte end at +17, and the four-byte group count runs from +18 to +21.
    EXPECT_EQ(b.size(), afterParams + 22);
}

TEST(InstrumentFileWriterTest, StringFieldsStopAtTheirMaximumWithoutAZeroByte)
{
    InstrumentFile file;
    file.instrumentName = std::string(1023, 'n');
    file.instrumentVendor = std::string(1030, 'v');
    const WrittenInstrument written = file.write();
    EXPECT_EQ(written.field("instrumentName").size, 1024u);
    // 1023 characters plus the zero byte fill the 1024-byte limit exactly.
    EXPECT_EQ(written.bytes[9 + 1023], 0);
    EXPECT_EQ(written.field("instrumentVendor").size, 1024u);
    // 1030 characters are cut to 1024 with no zero byte, so the byte just before the parameter
    // block is still 'v'.
    EXPECT_EQ(written.bytes[written.field("params").offset - 1], 'v');
}

TEST(InstrumentFileWriterTest, EmbeddedRecordsAreSharedByNameAndSizedByTheRequestedWidth)
{
    for (const std::int32_t requested16Bit : {1, 0})
    {
        SCOPED_TRACE(requested16Bit);
        InstrumentFile file;
        file.params.requestedStream16Bit = requested16Bit;
        GroupEntry& group = file.addGroup("g");
        group.addZone("a", SampleRecord::stereo(std::vector<float>(2000, 0.25f)));
        group.addZone("a");
        group.addZone("a");
        group.addZone("", SampleRecord::mono({0.5f, -0.5f}));
        group.addZone("");
        const WrittenInstrument written = file.write();

        // A 24-byte header plus 2000 values at 2 or 4 bytes each, chosen by the requested width.
        EXPECT_EQ(written.field("groups[0].zones[0].sampleRecord").size,
                  24u + (requested16Bit ? 4000u : 8000u));
        // Repeats of the non-empty name "a" write no record of their own.
        EXPECT_FALSE(written.fields.count("groups[0].zones[1].sampleRecord"));
        EXPECT_FALSE(written.fields.count("groups[0].zones[2].sampleRecord"));
        EXPECT_TRUE(written.fields.count("groups[0].zones[3].sampleRecord"));
        EXPECT_TRUE(written.fields.count("groups[0].zones[4].sampleRecord"));
        EXPECT_EQ(written.field("groups[0].params").size, 580u);
        EXPECT_EQ(written.field("groups[0].zones[4].zoneParams").size, 608u);
        // The last zone's 608-byte parameters end the file.
        EXPECT_EQ(written.field("groups[0].zones[4].zoneParams").offset + 608, written.bytes.size());
        EXPECT_EQ(readLittle(written.bytes, written.field("groups[0].zoneCount").offset, 4), 5);
    }
}

TEST(InstrumentFileWriterTest, EmbeddedRecordsPlayBackThroughTheEmbeddedReader)
{
    TempFolder folder{"instrument-writer"};
    for (const std::int32_t requested16Bit : {1, 0})
    {
        SCOPED_TRACE(requested16Bit);
        InstrumentFile file;
        file.params.requestedStream16Bit = requested16Bit;
        file.addGroup("g").addZone("s",
                                   SampleRecord::stereo({0.5f, -0.25f, 1.0f, -1.0f, 0.0f, 0.125f}, 22050));
        const WrittenInstrument written = file.write();
        const auto path = folder / ("file" + std::to_string(requested16Bit) + ".zrk");
        written.writeTo(path);

        platform::FileHandle container = platform::openRegularFileForReading(path.string());
        MEmbeddedSoundFile sound;
        ASSERT_TRUE(
            sound.open("", container.get(),
                       static_cast<std::int64_t>(written.field("groups[0].zones[0].sampleRecord").offset)));
        EXPECT_EQ(sound.getSampleRate(), 22050);
        EXPECT_EQ(sound.getNumFrames(), 3u);
        EXPECT_EQ(sound.getBytesPerSample(), requested16Bit ? 2 : 4);
        std::vector<float> values(6);
        ASSERT_EQ(sound.readFloat(values.data(), 3), 3u);
        const float full = requested16Bit ? 32767.0f / 32768.0f : 1.0f; // int16 clamps +1
        EXPECT_EQ(values, (std::vector<float>{0.5f, -0.25f, full, -1.0f, 0.0f, 0.125f}));
    }
}

TEST(InstrumentFileWriterTest, FieldsCanBeDamagedInPlace)
{
    InstrumentFile file;
    file.addGroup("g").addZone("s", SampleRecord::mono({0.0f, 0.0f}));
    WrittenInstrument written = file.write();
    const std::size_t size = written.bytes.size();
    // Writes the value 3 as four bytes at offset 8 of the record, the same spot checked below,
    // without changing the file's length.
    written.overwriteLittle("groups[0].zones[0].sampleRecord.header", 3, 4, 8); // numChannels
    EXPECT_EQ(readLittle(written.bytes, written.field("groups[0].zones[0].sampleRecord").offset + 8, 4), 3);
    EXPECT_EQ(written.bytes.size(), size);
    written.truncateAt("groups[0].zones[0].zoneParams", 10);
    // Truncation keeps exactly 10 bytes of the named field and drops everything after it.
    EXPECT_EQ(written.bytes.size(), written.field("groups[0].zones[0].zoneParams").offset + 10);
    // Looking up a field that was never written throws instead of returning a default.
    EXPECT_THROW(written.field("groups[1].name"), std::invalid_argument);

    InstrumentFile external;
    // With embedding off, a zone names an external sample file and no record is written for it.
    external.embeddedSamples = 0;
    external.addGroup("g").addZone("Samples/a.wav");
    EXPECT_FALSE(external.write().fields.count("groups[0].zones[0].sampleRecord"));
}

} // namespace
