/*
 * Assembles a RIFF/WAVE file from a list of chunks that starts as "fmt " and "data". The setters
 * only record values. bytes() builds the "fmt " payload from them when that chunk is empty, then
 * lays out each chunk's id, its declared or real size, its payload and an optional pad byte. It
 * then adds the RIFF header and applies any truncation, so setters take effect in any order before
 * bytes() or writeTo.
 */
#include "WavWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace test_support
{

// Lowest byte first; higher bytes beyond byteCount are dropped. For example, 0x11223344 with 4
// bytes gives 44 33 22 11.
void appendLittle(Bytes& out, std::uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's failure state builds up, so one check after the write catches a failed open or
    // a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

WavBuilder::WavBuilder()
{
    chunks.push_back({"fmt ", {}});
    chunks.push_back({"data", {}});
}

WavBuilder& WavBuilder::formatTag(std::uint16_t value)
{
    tag = value;
    return *this;
}

WavBuilder& WavBuilder::channels(std::uint16_t count)
{
    channelCount = count;
    return *this;
}

WavBuilder& WavBuilder::bits(std::uint16_t value)
{
    bitsPerSample = value;
    return *this;
}

WavBuilder& WavBuilder::sampleRate(std::uint32_t value)
{
    rate = value;
    return *this;
}

WavBuilder& WavBuilder::blockAlign(std::uint16_t value)
{
    alignment = value;
    return *this;
}

WavBuilder& WavBuilder::fmtSize(std::uint32_t size)
{
    formatSize = size;
    return *this;
}

WavBuilder& WavBuilder::samples(const std::vector<std::int32_t>& interleaved)
{
    // Bit depths below 8 still write one byte per value. At 24 bits, -0x800000 casts to 0xFF800000
    // and writes its low bytes 00 00 80.
    const int width = std::max(1, bitsPerSample / 8);
    Bytes payload;
    payload.reserve(interleaved.size() * static_cast<std::size_t>(width));
    for (std::int32_t value : interleaved)
        appendLittle(payload, static_cast<std::uint32_t>(value), width);
    return dataBytes(std::move(payload));
}

WavBuilder& WavBuilder::dataBytes(Bytes payload)
{
    // This replaces the first "data" chunk in place; if remove dropped it, a new one goes to the
    // end.
    if (Chunk* data = find("data"))
        data->payload = std::move(payload);
    else
        chunks.push_back({"data", std::move(payload)});
    return *this;
}

WavBuilder& WavBuilder::smpl(std::uint32_t unityNote, const std::vector<WavLoop>& loops,
                             std::optional<std::uint32_t> loopCount, const Bytes& trailing)
{
    Bytes payload(36, 0);
    payload[12] = static_cast<std::uint8_t>(unityNote);
    payload[13] = static_cast<std::uint8_t>(unityNote >> 8);
    // loopCount may disagree with the number of loop records written.
    const std::uint32_t count = loopCount.value_or(static_cast<std::uint32_t>(loops.size()));
    for (int i = 0; i < 4; ++i)
        payload[28 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    for (const WavLoop& loop : loops)
    {
        appendLittle(payload, 0, 4); // cue point id
        appendLittle(payload, 0, 4); // type: forward
        appendLittle(payload, loop.start, 4);
        appendLittle(payload, loop.end, 4);
        appendLittle(payload, 0, 4); // fraction
        appendLittle(payload, 0, 4); // play count
    }
    payload.insert(payload.end(), trailing.begin(), trailing.end());
    return chunk("smpl", std::move(payload));
}

WavBuilder& WavBuilder::cue(std::uint32_t count, std::optional<std::uint32_t> entries)
{
    Bytes payload;
    appendLittle(payload, count, 4);
    // The size_t arithmetic keeps a large entry count from wrapping in 32 bits; entries defaults
    // to count.
    payload.resize(payload.size() + std::size_t{24} * entries.value_or(count), 0);
    return chunk("cue ", std::move(payload));
}

WavBuilder& WavBuilder::inst(std::uint32_t size)
{
    Bytes payload(size, 0);
    // With the default size 7, the odd length gets a pad byte.
    if (size >= 1)
        payload[0] = 60; // unshifted note
    if (size >= 7)
        payload[6] = 127; // high velocity
    return chunk("inst", std::move(payload), true);
}

WavBuilder& WavBuilder::chunk(const std::string& id, Bytes payload, bool padOddSize)
{
    if (id.size() != 4)
        throw std::invalid_argument("chunk ids have 4 characters");
    chunks.push_back({id, std::move(payload), padOddSize});
    return *this;
}

WavBuilder& WavBuilder::order(const std::vector<std::string>& ids)
{
    // rank is an id's index in ids, or ids.size() when it is not listed. The stable sort therefore
    // keeps unlisted chunks in their order after the listed ones: {"data"} turns fmt, data, smpl
    // into data, fmt, smpl.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [&ids](const Chunk& a, const Chunk& b)
                     {
                         const auto rank = [&ids](const Chunk& c)
                         { return std::find(ids.begin(), ids.end(), c.id) - ids.begin(); };
                         return rank(a) < rank(b);
                     });
    return *this;
}

WavBuilder& WavBuilder::remove(const std::string& id)
{
    const auto it = std::find_if(chunks.begin(), chunks.end(), [&id](const Chunk& c) { return c.id == id; });
    // Only the first matching chunk goes; an absent id changes nothing.
    if (it != chunks.end())
        chunks.erase(it);
    return *this;
}

WavBuilder& WavBuilder::declaredSize(const std::string& id, std::uint32_t size)
{
    Chunk* target = find(id);
    if (target == nullptr)
        throw std::invalid_argument("no chunk " + id);
    target->declaredSize = size;
    return *this;
}

WavBuilder& WavBuilder::riffSize(std::uint32_t size)
{
    riffSizeOverride = size;
    return *this;
}

WavBuilder& WavBuilder::riffTag(const std::string& value)
{
    riff = value;
    return *this;
}

WavBuilder& WavBuilder::waveTag(const std::string& value)
{
    wave = value;
    return *this;
}

WavBuilder& WavBuilder::truncate(std::size_t fileBytes)
{
    truncatedSize = fileBytes;
    return *this;
}

WavBuilder::Chunk* WavBuilder::find(const std::string& id)
{
    const auto it = std::find_if(chunks.begin(), chunks.end(), [&id](const Chunk& c) { return c.id == id; });
    return it == chunks.end() ? nullptr : &*it;
}

Bytes WavBuilder::formatPayload() const
{
    // With 2 channels of 24 bits, packed is 6 and the byte rate is 44100 x 6 = 264600. That
    // product is computed in 64 bits and only its low 4 bytes are written.
    const std::uint16_t packed = static_cast<std::uint16_t>(channelCount * (bitsPerSample / 8));
    const std::uint16_t align = alignment.value_or(packed);
    Bytes payload;
    appendLittle(payload, tag, 2);
    appendLittle(payload, channelCount, 2);
    appendLittle(payload, rate, 4);
    appendLittle(payload, std::uint64_t{rate} * align, 4);
    appendLittle(payload, align, 2);
    appendLittle(payload, bitsPerSample, 2);
    // Sizes above 16 add zero bytes; sizes below 16 cut the fields off.
    payload.resize(formatSize, 0);
    return payload;
}

Bytes WavBuilder::bytes() const
{
    Bytes body;
    for (const Chunk& c : chunks)
    {
        // Only an empty "fmt " payload is generated; one given through chunk() is written as
        // given.
        const Bytes& payload = c.id == "fmt " && c.payload.empty() ? formatPayload() : c.payload;
        body.insert(body.end(), c.id.begin(), c.id.end());
        appendLittle(body, c.declaredSize.value_or(static_cast<std::uint32_t>(payload.size())), 4);
        body.insert(body.end(), payload.begin(), payload.end());
        if (c.padOddSize && payload.size() % 2 == 1)
            body.push_back(0);
    }

    Bytes out;
    out.insert(out.end(), riff.begin(), riff.end());
    // The body plus the 4-byte form tag equals the file size minus 8 when both tags have 4
    // characters.
    appendLittle(out, riffSizeOverride.value_or(static_cast<std::uint32_t>(body.size() + 4)), 4);
    out.insert(out.end(), wave.begin(), wave.end());
    out.insert(out.end(), body.begin(), body.end());
    // truncate can only shorten the file, never lengthen it.
    if (truncatedSize && *truncatedSize < out.size())
        out.resize(*truncatedSize);
    return out;
}

void WavBuilder::writeTo(const std::filesystem::path& path) const
{
    writeFile(path, bytes());
}

std::size_t WavBuilder::frameCount() const
{
    const auto it = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.id == "data"; });
    const std::size_t frameBytes = std::size_t{channelCount} * (bitsPerSample / 8);
    // This counts the bytes actually held, not a declared size, and gives 0 when bits below 8 or
    // zero channels make a frame 0 bytes.
    return it == chunks.end() || frameBytes == 0 ? 0 : it->payload.size() / frameBytes;
}

} // namespace test_support
