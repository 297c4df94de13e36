/*
 * Builds the bytes of an instrument file and records where every field landed.
 * InstrumentFile::write walks the content in file order through FieldWriter, which appends each
 * field and stores its offset and size under its name in WrittenInstrument::fields; offsets are
 * taken from the current end, so fields must be written in exactly the order they are read.
 * SampleRecord::bytes encodes an embedded sample's header and data at the file's width. The
 * WrittenInstrument edits then find fields by name to overwrite or cut the finished bytes.
 */
#include "InstrumentFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace test_support
{

MInstrumentParams defaultInstrumentParams()
{
    // Each streaming and voice setting gets the same value in its plain and requested field;
    // requestedStream16Bit = 1 makes sampleWidth give 2, so a default file embeds 16-bit samples.
    MInstrumentParams p{};
    p.streamBufferLength = 44100;
    p.requestedStreamBufferLength = 44100;
    p.stream16Bit = 1;
    p.requestedStream16Bit = 1;
    p.streamingEnabled = 1;
    p.requestedStreamingEnabled = 1;
    p.voiceCount = 32;
    p.requestedVoiceCount = 32;
    p.interpolationMode = 2;
    p.lfoTarget = 1;
    p.modSource = 1;
    p.lfoRate = 3.0f;
    p.velocityFloorDb = -48;
    p.outputClip = 1;
    p.distortionDrive = 1.0f;
    p.distortionGain = 0.7f;
    p.distortionMix = 0.5f;
    p.delayTime = 0.25f;
    p.delayFeedback = 0.01f;
    p.delayMix = 0.5f;
    p.chorusFrequency = 0.5f;
    p.chorusMod = 0.5f;
    p.chorusMix = 0.5f;
    p.reverbSize = 0.6f;
    p.reverbDamping = 1.0f;
    p.reverbWidth = 0.7f;
    p.reverbMix = 0.5f;
    return p;
}

SampleRecord SampleRecord::mono(std::vector<float> values, std::int32_t rate)
{
    SampleRecord record;
    record.sampleRate = rate;
    record.values = std::move(values);
    return record;
}

SampleRecord SampleRecord::stereo(std::vector<float> interleaved, std::int32_t rate)
{
    // Built through mono, so setting two channels just halves the default frame count: eight
    // interleaved values make four frames.
    SampleRecord record = mono(std::move(interleaved), rate);
    record.numChannels = 2;
    return record;
}

Bytes SampleRecord::bytes(std::int32_t sampleWidth) const
{
    // sampleFormat changes only the header's format word; the values below are still encoded by
    // sampleWidth.
    const std::int32_t format = sampleFormat.value_or(sampleWidth);
    // Defaults to values divided by channels, rounded down (five values in stereo give 2), and to
    // 0 when numChannels is zero or negative; a set numFrames is written as is.
    const std::int64_t frames =
        numFrames.value_or(numChannels > 0 ? static_cast<std::int64_t>(values.size()) / numChannels : 0);
    Bytes out;
    // A 24-byte header: format, rate, channels and reserved in four bytes each, then the frame
    // count in eight.
    appendLittle(out, static_cast<std::uint32_t>(format), 4);
    appendLittle(out, static_cast<std::uint32_t>(sampleRate), 4);
    appendLittle(out, static_cast<std::uint32_t>(numChannels), 4);
    appendLittle(out, static_cast<std::uint32_t>(reserved), 4);
    appendLittle(out, static_cast<std::uint64_t>(frames), 8);
    // rawData replaces the encoded values entirely; the header is still built from the fields
    // above.
    if (rawData)
    {
        out.insert(out.end(), rawData->begin(), rawData->end());
        return out;
    }
    for (float value : values)
    {
        if (sampleWidth == 2)
        {
            // The cast truncates toward zero after clamping: 0.5 gives 16384, 1.0 clamps to 32767,
            // -1.0 gives -32768 and 0.00002 gives 0.
            const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
            appendLittle(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)), 2);
        }
        else
        {
            // Any width other than 2 stores the float's own bit pattern.
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            appendLittle(out, bits, 4);
        }
    }
    return out;
}

ZoneEntry& GroupEntry::addZone(const std::string& sampleName, std::optional<SampleRecord> sample)
{
    // The returned reference points into the vector, so a later addZone may invalidate it.
    ZoneEntry& zone = zones.emplace_back();
    zone.sampleName = sampleName;
    zone.sample = std::move(sample);
    return zone;
}

GroupEntry& InstrumentFile::addGroup(const std::string& name)
{
    // As with addZone, the next addGroup may invalidate the returned reference.
    GroupEntry& group = groups.emplace_back();
    group.name = name;
    return group;
}

std::int32_t InstrumentFile::sampleWidth() const
{
    return params.requestedStream16Bit != 0 ? 2 : 4;
}

namespace
{

class FieldWriter
{
public:
    explicit FieldWriter(WrittenInstrument& target) : out(target) {}

    // The field is marked at the current end before its bytes go in, so its offset is where they
    // start; a repeated name keeps only its latest place.
    void raw(const std::string& name, const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        mark(name, size);
        out.bytes.insert(out.bytes.end(), bytes, bytes + size);
    }
    void raw(const std::string& name, const Bytes& bytes) { raw(name, bytes.data(), bytes.size()); }
    void int32(const std::string& name, std::int32_t value)
    {
        Bytes bytes;
        appendLittle(bytes, static_cast<std::uint32_t>(value), 4);
        raw(name, bytes);
    }
    void string(const std::string& name, const std::string& text, std::size_t maximum)
    {
        // At most maximum bytes are copied and the zero byte is added only if room is left: with
        // 1024, "Piano" takes 6 bytes, a 1024-byte text 1024 with no zero, a 2000-byte text is cut
        // to 1024.
        Bytes bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), maximum)));
        if (bytes.size() < maximum)
            bytes.push_back(0);
        raw(name, bytes);
    }

private:
    void mark(const std::string& name, std::size_t size) { out.fields[name] = {out.bytes.size(), size}; }

    WrittenInstrument& out;
};

} // namespace

WrittenInstrument InstrumentFile::write() const
{
    WrittenInstrument written;
    FieldWriter w(written);

    // Padded with zeros or cut to exactly four bytes: "ZRK" gains a zero byte, "ZRKXY" becomes
    // "ZRKX".
    Bytes magicBytes(magic.begin(), magic.end());
    magicBytes.resize(4, 0);
    w.raw("magic", magicBytes);
    w.int32("version", version);
    w.raw("embeddedSamples", &embeddedSamples, 1);
    w.string("instrumentName", instrumentName, nameFieldBytes);
    w.string("instrumentVendor", instrumentVendor, nameFieldBytes);
    // The settings block is copied as its in-memory bytes, so its size is pinned to the file's
    // 592.
    static_assert(sizeof(MInstrumentParams) == 592);
    w.raw("params", &params, sizeof params);
    w.string("infoText", infoText, nameFieldBytes);
    // The length comes from the override when set, but whether image bytes follow depends only on
    // the vector, so the two can disagree.
    w.int32("backgroundImageLength",
            backgroundImageLength.value_or(static_cast<std::int32_t>(backgroundImage.size())));
    if (!backgroundImage.empty())
        w.raw("backgroundImage", backgroundImage);
    w.string("layoutXml", layoutXml, layoutFieldBytes);
    w.int32("extraStringCount", extraStringCount.value_or(static_cast<std::int32_t>(extraStrings.size())));
    for (std::size_t i = 0; i < extraStrings.size(); ++i)
        w.string("extraStrings[" + std::to_string(i) + "]", extraStrings[i], nameFieldBytes);

    w.int32("groupCount", groupCount.value_or(static_cast<std::int32_t>(groups.size())));
    // Kept across groups, so a name given a record in one group makes later zones of that name in
    // any group share it.
    std::set<std::string> namesWithRecords;
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const GroupEntry& group = groups[g];
        const std::string groupField = "groups[" + std::to_string(g) + "]";
        w.string(groupField + ".name", group.name, nameFieldBytes);
        w.raw(groupField + ".params", &group.record, sizeof group.record);
        w.int32(groupField + ".zoneCount",
                group.zoneCount.value_or(static_cast<std::int32_t>(group.zones.size())));
        for (std::size_t z = 0; z < group.zones.size(); ++z)
        {
            const ZoneEntry& zone = group.zones[z];
            const std::string zoneField = groupField + ".zones[" + std::to_string(z) + "]";
            w.string(zoneField + ".sampleName", zone.sampleName, nameFieldBytes);

            bool carriesRecord = false;
            switch (zone.presence)
            {
            case RecordPresence::asTheFormatSays:
                carriesRecord = embeddedSamples != 0 &&
                                (zone.sampleName.empty() || !namesWithRecords.count(zone.sampleName));
                break;
            case RecordPresence::always:
                carriesRecord = true;
                break;
            case RecordPresence::never:
                break;
            }
            // Marked after the decision, so the first zone of a name carries the record; it is
            // marked whatever this zone's presence, so even a zone set to never makes later zones
            // of its name skip theirs.
            if (embeddedSamples != 0 && !zone.sampleName.empty())
                namesWithRecords.insert(zone.sampleName);
            if (carriesRecord)
            {
                // A zone without a sample gets a silent two-frame mono record at the file's width.
                const Bytes record =
                    zone.sample.value_or(SampleRecord::mono({0.0f, 0.0f})).bytes(sampleWidth());
                const std::size_t start = written.bytes.size();
                w.raw(zoneField + ".sampleRecord", record);
                // An extra entry naming only the 24 header bytes, beside the whole-record entry
                // that raw made.
                written.fields[zoneField + ".sampleRecord.header"] = {
                    start, std::min<std::size_t>(24, record.size())};
            }
            w.raw(zoneField + ".zoneParams", &zone.record, sizeof zone.record);
        }
    }
    return written;
}

const FieldRange& WrittenInstrument::field(const std::string& name) const
{
    // An unknown or unwritten name, such as backgroundImage with an empty image, throws
    // std::invalid_argument naming it.
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::invalid_argument("no field " + name);
    return it->second;
}

WrittenInstrument& WrittenInstrument::overwrite(const std::string& name, const Bytes& replacement,
                                                std::size_t at)
{
    // Offsets come from the map made by write and are not updated by edits, so after a cut or
    // growth every name still points at its original place.
    const std::size_t start = field(name).offset + at;
    // Writing past the end first grows the file with zeros: eight bytes at offset 104 of a
    // 108-byte file make it 112 bytes.
    if (start + replacement.size() > bytes.size())
        bytes.resize(start + replacement.size(), 0);
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    return *this;
}

WrittenInstrument& WrittenInstrument::overwriteLittle(const std::string& name, std::uint64_t value,
                                                      int byteCount, std::size_t at)
{
    Bytes replacement;
    // The value is cut to byteCount little-endian bytes: 1000000 with 4 gives 40 42 0F 00.
    appendLittle(replacement, value, byteCount);
    return overwrite(name, replacement, at);
}

WrittenInstrument& WrittenInstrument::truncateAt(const std::string& name, std::size_t into)
{
    // The min keeps this from growing the file: a field at 5000 with into 100 cuts to 5100 bytes,
    // and a shorter file stays as it is.
    bytes.resize(std::min(bytes.size(), field(name).offset + into));
    return *this;
}

void WrittenInstrument::writeTo(const std::filesystem::path& path) const
{
    writeFile(path, bytes);
}

} // namespace test_support
