/*
 * Parses the RIFF/WAVE header of a path-named file into a Layout, then reads its PCM frames on
 * demand and converts 8, 16, 24 or 32-bit little-endian samples to int16 or float. parseLayout
 * walks the chunks once per open and fills in the format, the data position, the frame count and
 * the first sampler loop; open keeps the result only when the walk succeeds. seek turns a frame
 * into a byte offset from dataOffset and blockAlign, and readInt16 or readFloat then read whole
 * frames from that position. Samples pass through a shared conversion area unless they are already
 * 16-bit. Reads need a prior successful open and stop at the first short read.
 */
#include "MWaveFile.h"

#include "engine/SoundFileConversionBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

// readInt16 freads 16-bit samples straight into int16 memory, and that gives the right values only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little, "samples are read straight into memory");

namespace
{

std::uint16_t readLittle16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t readLittle32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool hasId(const std::uint8_t* bytes, const char (&id)[5])
{
    // Only the four id bytes are compared; the fifth element of id is the string terminator.
    return std::memcmp(bytes, id, 4) == 0;
}

// Reads up to `count` bytes at `offset`; returns the bytes read.
std::int64_t readAt(std::FILE* file, std::int64_t offset, void* destination, std::size_t count)
{
    // A failed seek reports zero bytes, so callers treat it the same as a read at end of file.
    if (!platform::seekFile(file, offset, SEEK_SET))
        return 0;
    return static_cast<std::int64_t>(std::fread(destination, 1, count, file));
}

std::int16_t clampToInt16(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The sample conversions, one value at a time from its little-endian bytes. Wider samples reach 16
// bits by integer division by 65536, which truncates toward zero.
struct FromUnsigned8
{
    // Example: byte 0 gives (0 - 128) * 256 = -32768, byte 128 gives 0 and byte 255 gives 32512.
    static std::int16_t toInt16(const std::uint8_t* bytes) { return clampToInt16((bytes[0] - 128) * 256); }
    static float toFloat(const std::uint8_t* bytes)
    {
        // Byte 0 maps to -1.0 and byte 255 maps to 127/128 = 0.9921875.
        return static_cast<float>(bytes[0] - 128) * (1.0f / 128.0f);
    }
};

struct FromSigned16
{
    static std::int16_t toInt16(const std::uint8_t* bytes)
    {
        return static_cast<std::int16_t>(readLittle16(bytes));
    }
    static float toFloat(const std::uint8_t* bytes)
    {
        // The cast back to int16_t restores the sign before scaling, so the bytes 00 80 give -1.0.
        return static_cast<float>(static_cast<std::int16_t>(readLittle16(bytes))) * (1.0f / 32768.0f);
    }
};

// 24-bit samples sit in the upper 24 bits of a signed 32-bit value, the low byte 0.
std::int32_t widen24(const std::uint8_t* bytes)
{
    // Example: bytes 00 00 80 give 0x80000000, the lowest int32_t, which divides to -32768 for
    // int16 and scales to -1.0 for float.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(bytes[0]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 24));
}

constexpr float twoToMinus31 = 1.0f / 2147483648.0f;

struct FromSigned24
{
    // A 24-bit -1 widens to -256, and -256 / 65536 is 0, so the smallest negative values become
    // silence.
    static std::int16_t toInt16(const std::uint8_t* bytes) { return clampToInt16(widen24(bytes) / 65536); }
    static float toFloat(const std::uint8_t* bytes)
    {
        return static_cast<float>(widen24(bytes)) * twoToMinus31;
    }
};

struct FromSigned32
{
    static std::int32_t value(const std::uint8_t* bytes)
    {
        return static_cast<std::int32_t>(readLittle32(bytes));
    }
    // Example: 0x7FFFFFFF / 65536 = 32767 and INT32_MIN / 65536 = -32768, so the clamp never
    // changes a value here.
    static std::int16_t toInt16(const std::uint8_t* bytes) { return clampToInt16(value(bytes) / 65536); }
    static float toFloat(const std::uint8_t* bytes)
    {
        return static_cast<float>(value(bytes)) * twoToMinus31;
    }
};

// Walks `values` samples spaced width bytes apart. The destination type selects float or int16
// conversion at compile time, so one loop serves both readers.
template <typename Conversion, typename Sample>
void convertValues(const std::uint8_t* source, Sample* destination, std::size_t values, std::size_t width)
{
    for (std::size_t i = 0; i < values; ++i, source += width)
    {
        if constexpr (std::is_same_v<Sample, float>)
            destination[i] = Conversion::toFloat(source);
        else
            destination[i] = Conversion::toInt16(source);
    }
}

template <typename Sample>
void convertValues(const std::uint8_t* source, Sample* destination, std::size_t values, std::int32_t width)
{
    // parseLayout accepts only 8, 16, 24 or 32 bits, so width is 1 to 4 and the default case
    // handles 4.
    switch (width)
    {
    case 1:
        convertValues<FromUnsigned8>(source, destination, values, 1);
        break;
    case 2:
        convertValues<FromSigned16>(source, destination, values, 2);
        break;
    case 3:
        convertValues<FromSigned24>(source, destination, values, 3);
        break;
    default:
        convertValues<FromSigned32>(source, destination, values, 4);
        break;
    }
}

} // namespace

// Finds the file size by seeking to the end, then reads every header with readAt at an absolute
// offset, so no read depends on where the previous one left the file position.
bool MWaveFile::parseLayout(std::FILE* file, Layout& layout)
{
    if (file == nullptr || !platform::seekFile(file, 0, SEEK_END))
        return false;
    const std::int64_t fileSize = platform::tellFile(file);
    // Twelve bytes hold the RIFF id, its size and the WAVE id; anything shorter is rejected.
    if (fileSize < 12)
        return false;

    std::uint8_t head[12]{};
    if (readAt(file, 0, head, sizeof head) != 12 || !hasId(head, "RIFF") || !hasId(head + 8, "WAVE"))
        return false;
    // riffSize counts the bytes after the first eight, and it bounds the chunk walk below.
    layout.riffSize = readLittle32(head + 4);

    bool sawFormat = false;
    bool sawData = false;
    std::int64_t dataBytes = 0;
    std::int64_t chunk = 12;
    // Each step moves at least one chunk header forward, and a header must lie wholly inside the
    // file, so the walk ends after at most fileSize / 8 steps.
    while (layout.riffSize >= 5 && chunk + 8 <= fileSize)
    {
        std::uint8_t header[8]{};
        if (readAt(file, chunk, header, sizeof header) != 8)
            break;
        // The size is read as signed, so sizes of 2 GiB or more come out negative and reject the
        // file rather than jumping far ahead.
        const auto size = static_cast<std::int32_t>(readLittle32(header + 4));
        if (size < 0)
            return false;

        const std::int64_t body = chunk + 8;
        // bytesLeft is what lies between the chunk body and the end of the file; it caps the data
        // size and the smpl and cue extents.
        const std::int64_t bytesLeft = fileSize - body;
        std::int64_t next = body + size;

        if (hasId(header, "fmt "))
        {
            // 20 bytes are read even from a 16-byte chunk; the move to the chunk's end gives the
            // extra ones back.
            std::uint8_t format[20]{};
            // Fewer than 16 bytes cannot hold the tag, channels, rate, alignment and bit depth, so
            // the file is rejected.
            if (readAt(file, body, format, sizeof format) < 16)
                return false;
            const std::uint16_t formatTag = readLittle16(format);
            const std::uint16_t channels = readLittle16(format + 2);
            const std::uint16_t alignment = readLittle16(format + 12);
            const std::uint16_t bits = readLittle16(format + 14);
            if (formatTag != 1 || (channels != 1 && channels != 2))
                return false;
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return false;
            // Example: stereo 24-bit gives 2 x 3 = 6 bytes per frame. A stored alignment of 0 is
            // accepted and replaced by this value.
            const std::uint64_t packedAlignment = std::uint64_t{channels} * (bits / 8u);
            if (alignment != 0 && alignment != packedAlignment)
                return false;
            layout.numChannels = channels;
            layout.sampleRate = static_cast<std::int32_t>(readLittle32(format + 4));
            layout.blockAlign = packedAlignment;
            layout.bytesPerSample = bits / 8;
            sawFormat = true;
        }
        else if (hasId(header, "data"))
        {
            if (!sawFormat)
                return false;
            layout.dataOffset = body;
            // Example: a chunk that claims 1,000 bytes with 998 left keeps 998, and with a 4-byte
            // alignment the frame count below becomes 249.
            dataBytes = std::min<std::int64_t>(size, bytesLeft);
            sawData = true;
        }
        else if (hasId(header, "smpl"))
        {
            std::uint8_t sampler[36]{};
            const std::int64_t headerRead = readAt(file, body, sampler, sizeof sampler);
            layout.hasUnityNote = true;
            // Byte 12 of the sampler header is taken as the unity note; any bytes the file lacks
            // stay zero from the array initialiser.
            layout.unityNote = sampler[12];
            const std::uint32_t loopCount = readLittle32(sampler + 28);
            std::int64_t consumed = headerRead;
            if (loopCount != 0)
            {
                std::uint8_t loop[24]{};
                // Only the first loop record is kept, with its start and end taken from bytes 8
                // and 12 of the record.
                readAt(file, body + 36, loop, sizeof loop);
                layout.hasLoop = true;
                layout.loopStart = readLittle32(loop + 8);
                layout.loopEnd = readLittle32(loop + 12);
                // Every loop record is read, as far as the file goes.
                consumed = std::min<std::int64_t>(36 + std::int64_t{24} * loopCount, bytesLeft);
            }
            // The max keeps the walk from stopping short of the declared size. Example: a 36-byte
            // smpl with two loops moves to body + 84 when those bytes exist.
            next = std::max(next, body + consumed);
        }
        else if (hasId(header, "cue "))
        {
            // The count and its entries are read and dropped; the walk continues behind them.
            std::uint8_t count[4]{};
            const std::int64_t countRead = readAt(file, body, count, sizeof count);
            // Unlike smpl, this replaces the declared size outright, so the next header is looked
            // for right after the entries even when the chunk claims more or fewer bytes.
            next =
                body + std::min<std::int64_t>(countRead + std::int64_t{24} * readLittle32(count), bytesLeft);
        }
        else if (hasId(header, "inst") && size == 7)
        {
            // A 7-byte inst chunk is stepped over as 8 bytes.
            next = body + 8;
        }

        // next - 8 is the next chunk's offset counted from the end of the RIFF header, which is
        // the origin riffSize uses; reaching riffSize ends the walk.
        if (next - 8 >= static_cast<std::int64_t>(layout.riffSize))
            break;
        chunk = next;
    }
    if (!sawData)
        return false;
    // Counted with the block alignment the reads use, should a later "fmt " have changed it.
    layout.numFrames = static_cast<std::uint64_t>(dataBytes) / layout.blockAlign;
    return true;
}

MWaveFile::~MWaveFile()
{
    close();
}

bool MWaveFile::open(const std::string& path, std::FILE* /*container*/, std::int64_t /*offset*/)
{
    // Any earlier file is closed first, which keeps the open count balanced.
    close();
    platform::FileHandle candidate = platform::openRegularFileForReading(path);
    if (candidate == nullptr)
        return false;
    // The path is kept even when parsing fails, so reopen tries the same file again.
    filePath = path;

    Layout parsed;
    if (!parseLayout(candidate.get(), parsed))
        return false;
    // layout changes only after a successful parse; a failed open leaves the previous file's
    // values in place for the getters.
    layout = parsed;

    file = std::move(candidate);
    opened = true;
    // The count is raised only here and lowered only in close, and only while opened, so each
    // successful open adds exactly one.
    openSoundFileCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void MWaveFile::reopen()
{
    // Reopening runs the whole parse again, so the layout reflects the file as it is on disk at
    // that moment.
    if (!opened)
        open(filePath, nullptr, 0);
}

void MWaveFile::close()
{
    if (!opened)
        return;
    file.reset();
    opened = false;
    openSoundFileCount.fetch_sub(1, std::memory_order_relaxed);
}

void MWaveFile::seek(std::uint64_t frame)
{
    if (!opened)
        return;
    std::uint64_t offset = 0;
    // Example: frame 2^62 with a 4-byte block overflows. Offsets past INT64_MAX cannot be passed
    // to seekFile either.
    if (__builtin_mul_overflow(frame, layout.blockAlign, &offset) ||
        __builtin_add_overflow(offset, static_cast<std::uint64_t>(layout.dataOffset), &offset) ||
        offset > static_cast<std::uint64_t>(INT64_MAX))
    {
        platform::seekFile(file.get(), 0, SEEK_END); // nothing left to read
        return;
    }
    platform::seekFile(file.get(), static_cast<std::int64_t>(offset), SEEK_SET);
}

// Reads in chunks of at most one conversion buffer, converting each into the destination. Stops at
// the first short read.
template <typename Sample, typename Convert>
std::uint64_t MWaveFile::readThroughConversionBuffer(Sample* destination, std::uint64_t frames,
                                                     Convert convert)
{
    if (!opened || destination == nullptr)
        return 0;
    // The scratch memory comes from ConversionArea; when it yields null, nothing is read.
    const sound_file::ConversionArea area;
    auto* buffer = static_cast<std::uint8_t*>(area.data());
    if (buffer == nullptr)
        return 0;
    // Chunks hold whole frames: with a block alignment of 6, each read takes conversionBufferBytes
    // / 6 frames.
    const std::uint64_t framesPerChunk = sound_file::conversionBufferBytes / layout.blockAlign;
    std::uint64_t done = 0;
    while (done < frames)
    {
        const std::uint64_t wanted = std::min(frames - done, framesPerChunk);
        // fread counts whole blocks only, so a partial frame at the end of the file is neither
        // converted nor counted.
        const std::size_t delivered = std::fread(buffer, layout.blockAlign, wanted, file.get());
        convert(buffer, destination + done * layout.numChannels, delivered * layout.numChannels);
        done += delivered;
        if (delivered < wanted)
            break;
    }
    return done;
}

std::uint64_t MWaveFile::readInt16(std::int16_t* destination, std::uint64_t frames)
{
    if (!opened || destination == nullptr)
        return 0;
    if (layout.bytesPerSample == 2)
    {
        // Native samples go straight into the destination, in the same chunks.
        const std::uint64_t framesPerChunk = sound_file::conversionBufferBytes / layout.blockAlign;
        std::uint64_t done = 0;
        while (done < frames)
        {
            const std::uint64_t wanted = std::min(frames - done, framesPerChunk);
            // Each chunk lands at its own frame's place in the destination, at numChannels values
            // per frame.
            const std::size_t delivered =
                std::fread(destination + done * layout.numChannels, layout.blockAlign, wanted, file.get());
            done += delivered;
            if (delivered < wanted)
                break;
        }
        return done;
    }
    const std::int32_t width = layout.bytesPerSample;
    return readThroughConversionBuffer(
        destination, frames,
        [width](const std::uint8_t* source, std::int16_t* target, std::size_t values)
        { convertValues(source, target, values, width); });
}

std::uint64_t MWaveFile::readFloat(float* destination, std::uint64_t frames)
{
    // The opened and null checks happen inside readThroughConversionBuffer. Here 16-bit samples
    // also take the conversion path.
    const std::int32_t width = layout.bytesPerSample;
    return readThroughConversionBuffer(destination, frames,
                                       [width](const std::uint8_t* source, float* target, std::size_t values)
                                       { convertValues(source, target, values, width); });
}
