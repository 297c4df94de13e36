#pragma once

// Builds instrument files (".zrk") for tests, fuzz seeds and demo instruments, including damaged ones.
//
//     test_support::InstrumentFile file;                  // embedded samples, 16-bit, one default block
//     auto& group = file.addGroup("Piano");
//     group.addZone("a", test_support::SampleRecord::mono({0.0f, 0.5f, -0.5f, 0.25f}));
//     group.addZone("a");                                  // shares the first zone's record
//     file.write().writeTo(path);
//
//     auto written = file.write();                         // bytes and the place of every field
//     written.overwriteLittle("groups[0].zoneCount", 1000000, 4);
//     written.truncateAt("groups[0].zones[1].zoneParams", 100);
//
// The file is little-endian and written strictly in reading order: magic "ZRK ", version (int32),
// embeddedSamples (1 byte), instrumentName, instrumentVendor (string fields of at most 1024 bytes),
// the 592-byte settings block, infoText (string field, 1024), backgroundImageLength (int32), the image
// bytes when positive, layoutXml (string field, 52,428,800), extraStringCount (int32), the extra
// strings (1024 each), groupCount (int32), then per group its name (1024), its 580-byte record and
// zoneCount (int32), and per zone its sampleName (1024), its embedded sample record (embedded files
// only: the first zone with a given non-empty name, and every zone with an empty name) and its
// 608-byte record.
//
// A string field is its text and a zero byte; a text of the field's maximum length or longer is cut to
// that length and written without the zero byte. Every count and length is written from the content
// unless overridden, so counts that disagree with the content are easy to make.

#include "engine/EmbeddedSampleRecord.h"
#include "engine/MInstrumentParams.h"
#include "resources/DefaultPlayerLayout.h"
#include "tests/support/PngWriter.h"
#include "tests/support/WavWriter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support
{

// The settings block with the values of a newly built engine.
MInstrumentParams defaultInstrumentParams();

// The 580-byte group record, with the defaults of a newly created group.
struct GroupRecord
{
    std::int32_t switchType = 0;
    std::int32_t switchChannel = 0;
    std::int32_t switchNote = 0;
    std::int32_t switchController = 1;
    std::int32_t switchValueLow = 0;
    std::int32_t switchValueHigh = 0;
    std::int32_t switchProgram = 0;
    std::int32_t zonePickMode = 0;
    float attackScale = 1.0f;
    float decayScale = 1.0f;
    float sustainScale = 1.0f;
    float releaseScale = 1.0f;
    std::int32_t lowKey = 0;
    std::int32_t highKey = 127;
    std::int32_t highVelocity = 127; // stored before lowVelocity
    std::int32_t lowVelocity = 0;
    std::int32_t releaseTrigger = 0;
    float releaseTriggerFadeTime = 0.0f;
    float volume = 0.0f;
    std::int32_t muted = 0;
    std::int32_t outputBus = 0;
    float pan = 0.0f;
    std::int32_t active = 0;
    float tune = 0.0f;
    std::uint8_t reserved[484]{};
};
static_assert(sizeof(GroupRecord) == 580);
static_assert(offsetof(GroupRecord, switchController) == 12);
static_assert(offsetof(GroupRecord, attackScale) == 32);
static_assert(offsetof(GroupRecord, lowKey) == 48);
static_assert(offsetof(GroupRecord, highVelocity) == 56);
static_assert(offsetof(GroupRecord, lowVelocity) == 60);
static_assert(offsetof(GroupRecord, releaseTriggerFadeTime) == 68);
static_assert(offsetof(GroupRecord, volume) == 72);
static_assert(offsetof(GroupRecord, outputBus) == 80);
static_assert(offsetof(GroupRecord, active) == 88);
static_assert(offsetof(GroupRecord, tune) == 92);
static_assert(offsetof(GroupRecord, reserved) == 96);

// The 608-byte zone record. Defaults map the zone over every key and velocity with root key 60; end
// and loopEnd are the largest value, which the loader cuts to the sample's last frame.
struct ZoneRecord
{
    std::int32_t rootKey = 60;
    std::int32_t lowKey = 0;
    std::int32_t highKey = 127;
    std::int32_t highVelocity = 127; // stored before lowVelocity
    std::int32_t lowVelocity = 0;
    std::int32_t loopMode = 0; // 0 to the end, 1 one-shot, 2 loop
    std::uint64_t start = 0;
    std::uint64_t end = UINT64_MAX;
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = UINT64_MAX;
    float volume = 0.0f;
    float pan = 0.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 100.0f;
    float tune = 0.0f;
    std::int32_t fixedPitch = 0;
    std::int32_t ignoreVelocity = 0;
    std::int32_t exclusiveGroup = 0;
    std::int32_t crossfadeMode = 0;
    std::uint8_t reserved[508]{};
};
static_assert(sizeof(ZoneRecord) == 608);
static_assert(offsetof(ZoneRecord, highVelocity) == 12);
static_assert(offsetof(ZoneRecord, lowVelocity) == 16);
static_assert(offsetof(ZoneRecord, loopMode) == 20);
static_assert(offsetof(ZoneRecord, start) == 24);
static_assert(offsetof(ZoneRecord, end) == 32);
static_assert(offsetof(ZoneRecord, loopStart) == 40);
static_assert(offsetof(ZoneRecord, loopEnd) == 48);
static_assert(offsetof(ZoneRecord, volume) == 56);
static_assert(offsetof(ZoneRecord, release) == 76);
static_assert(offsetof(ZoneRecord, tune) == 80);
static_assert(offsetof(ZoneRecord, fixedPitch) == 84);
static_assert(offsetof(ZoneRecord, crossfadeMode) == 96);
static_assert(offsetof(ZoneRecord, reserved) == 100);

// An embedded sample record. The samples are given as floats in -1..1 and stored in the file's
// sample width (int16 when the settings block's requestedStream16Bit is nonzero: value x 32768,
// clamped, truncated toward zero; float otherwise), unless sampleFormat or rawData say otherwise.
struct SampleRecord
{
    std::optional<std::int32_t> sampleFormat; // default: 2 or 4 by the file's width
    std::int32_t sampleRate = 44100;
    std::int32_t numChannels = 1;
    std::int32_t reserved = 0;
    std::optional<std::int64_t> numFrames; // default: values / numChannels
    std::vector<float> values;             // interleaved
    std::optional<Bytes> rawData;          // written instead of the encoded values

    static SampleRecord mono(std::vector<float> values, std::int32_t rate = 44100);
    static SampleRecord stereo(std::vector<float> interleaved, std::int32_t rate = 44100);

    // The record as it is written into a file whose width is `sampleWidth` bytes (2 or 4).
    Bytes bytes(std::int32_t sampleWidth) const;
};

// Whether a zone entry carries its sample record.
enum class RecordPresence
{
    asTheFormatSays, // embedded files: the first zone with a non-empty name, and every unnamed zone
    always,
    never
};

struct ZoneEntry
{
    std::string sampleName; // external files: the WAV path, absolute or relative to the file's folder
    std::optional<SampleRecord> sample;
    RecordPresence presence = RecordPresence::asTheFormatSays;
    ZoneRecord record;
};

struct GroupEntry
{
    std::string name;
    GroupRecord record;
    std::vector<ZoneEntry> zones;
    std::optional<std::int32_t> zoneCount; // default: zones.size()

    // A zone with its own sample record (embedded files), or sharing an earlier one of that name.
    ZoneEntry& addZone(const std::string& sampleName, std::optional<SampleRecord> sample = std::nullopt);
};

// Byte range of one field in a written file.
struct FieldRange
{
    std::size_t offset = 0;
    std::size_t size = 0;
};

// A written file with the place of each field: "magic", "version", "embeddedSamples",
// "instrumentName", "instrumentVendor", "params", "infoText", "backgroundImageLength",
// "backgroundImage", "layoutXml", "extraStringCount", "extraStrings[i]", "groupCount",
// "groups[i].name", "groups[i].params", "groups[i].zoneCount", "groups[i].zones[j].sampleName",
// "groups[i].zones[j].sampleRecord" (header and data), "groups[i].zones[j].sampleRecord.header",
// "groups[i].zones[j].zoneParams". Absent fields are not listed.
struct WrittenInstrument
{
    Bytes bytes;
    std::map<std::string, FieldRange> fields;

    const FieldRange& field(const std::string& name) const; // throws when absent
    // Replaces bytes from the field's start (may run past its end).
    WrittenInstrument& overwrite(const std::string& name, const Bytes& replacement, std::size_t at = 0);
    WrittenInstrument& overwriteLittle(const std::string& name, std::uint64_t value, int byteCount,
                                       std::size_t at = 0);
    // Cuts the file `into` bytes after the field's start.
    WrittenInstrument& truncateAt(const std::string& name, std::size_t into = 0);
    void writeTo(const std::filesystem::path& path) const;
};

struct InstrumentFile
{
    std::string magic = "ZRK ";
    std::int32_t version = 200;
    std::uint8_t embeddedSamples = 1;
    std::string instrumentName = "Test Instrument";
    std::string instrumentVendor = "Test Vendor";
    MInstrumentParams params = defaultInstrumentParams();
    std::string infoText;
    // A player: the default layout over a background of known pixels (see PngWriter.h).
    Bytes backgroundImage = playerBackground();
    std::optional<std::int32_t> backgroundImageLength; // default: backgroundImage.size()
    std::string layoutXml{defaultPlayerLayout};
    std::vector<std::string> extraStrings;
    std::optional<std::int32_t> extraStringCount; // default: extraStrings.size()
    std::vector<GroupEntry> groups;
    std::optional<std::int32_t> groupCount; // default: groups.size()

    static constexpr std::size_t nameFieldBytes = 1024;
    static constexpr std::size_t layoutFieldBytes = 52428800;

    GroupEntry& addGroup(const std::string& name);
    // The width embedded records are stored in: 2 when requestedStream16Bit is nonzero, else 4.
    std::int32_t sampleWidth() const;

    WrittenInstrument write() const;
    Bytes bytes() const { return write().bytes; }
    void writeTo(const std::filesystem::path& path) const { write().writeTo(path); }
};

} // namespace test_support
