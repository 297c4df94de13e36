/*
 * Opens and reads one sample record that sits inside a container stream the engine holds open.
 * open reads the record's header at the given offset, checks it with isPlayable against the
 * container's size, and marks the reader open only when both steps succeed. seek places the shared
 * file position at a frame past the header, and readInt16 and readFloat read whole frames from
 * wherever that position stands. 16-bit records are turned into floats in chunks, so a seek must
 * come before reading from a new frame.
 */
#include "MEmbeddedSoundFile.h"

#include "engine/SoundFileConversionBuffer.h"
#include "platform/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>

// fread fills the header struct byte for byte, so its multi-byte fields match the file only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "records are read straight into memory");

bool MEmbeddedSoundFile::isPlayable(const EmbeddedSampleHeader& candidate, std::int64_t offset,
                                    std::int64_t containerSize)
{
    if (candidate.sampleFormat != embedded_sample::int16Format &&
        candidate.sampleFormat != embedded_sample::floatFormat)
        return false;
    if (candidate.numChannels != 1 && candidate.numChannels != 2)
        return false;
    if (candidate.numFrames < 2 || candidate.sampleRate <= 0)
        return false;
    // The record's data must fit inside the container, and an end that cannot be computed counts
    // as not playable.
    const auto end = embedded_sample::recordEnd(offset, candidate.numChannels, candidate.numFrames,
                                                candidate.sampleFormat);
    return end.has_value() && *end <= containerSize;
}

bool MEmbeddedSoundFile::open(const std::string& /*path*/, std::FILE* newContainer, std::int64_t offset)
{
    // The reader is marked closed first, so any failure below leaves it closed even if it was open
    // before.
    opened = false;
    if (newContainer == nullptr || offset < 0)
        return false;
    container = newContainer;
    recordOffset = offset;

    // The container's size is found by seeking to its end; the seek to the offset below then moves
    // the position back.
    if (!platform::seekFile(container, 0, SEEK_END))
        return false;
    const std::int64_t containerSize = platform::tellFile(container);

    EmbeddedSampleHeader candidate{};
    if (!platform::seekFile(container, offset, SEEK_SET) ||
        std::fread(&candidate, sizeof candidate, 1, container) != 1)
        return false;
    if (!isPlayable(candidate, offset, containerSize))
        return false;

    header = candidate;
    opened = true;
    return true;
}

void MEmbeddedSoundFile::seek(std::uint64_t frame)
{
    if (!opened)
        return;
    // sampleFormat is the byte count of one sample, so a stereo 16-bit frame is 2 x 2 = 4 bytes,
    // and frame 1000 starts 4000 bytes past the header.
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(header.numChannels) * static_cast<std::uint64_t>(header.sampleFormat);
    std::uint64_t position = 0;
    // An offset that overflows or exceeds INT64_MAX parks the stream at its end, so the next read
    // returns 0 frames.
    if (__builtin_mul_overflow(frame, frameBytes, &position) ||
        __builtin_add_overflow(
            position, static_cast<std::uint64_t>(recordOffset + embedded_sample::headerBytes), &position) ||
        position > static_cast<std::uint64_t>(INT64_MAX))
    {
        platform::seekFile(container, 0, SEEK_END); // nothing left to read
        return;
    }
    platform::seekFile(container, static_cast<std::int64_t>(position), SEEK_SET);
}

std::uint64_t MEmbeddedSoundFile::readInt16(std::int16_t* destination, std::uint64_t frames)
{
    if (!opened || destination == nullptr || header.sampleFormat != embedded_sample::int16Format)
        return 0;
    // fread counts whole frames here, so a read that runs into the end of the file returns fewer
    // than asked.
    return std::fread(destination, sizeof(std::int16_t) * header.numChannels, frames, container);
}

std::uint64_t MEmbeddedSoundFile::readFloat(float* destination, std::uint64_t frames)
{
    if (!opened || destination == nullptr)
        return 0;
    if (header.sampleFormat == embedded_sample::floatFormat)
        return std::fread(destination, sizeof(float) * header.numChannels, frames, container);
    if (header.sampleFormat != embedded_sample::int16Format)
        return 0;

    // 16-bit records are scaled by 2^-15 on the way, through this thread's conversion area.
    const sound_file::ConversionArea area;
    auto* buffer = static_cast<std::int16_t*>(area.data());
    if (buffer == nullptr)
        return 0;
    const std::size_t channels = static_cast<std::size_t>(header.numChannels);
    // Each chunk is as many frames as fit in the conversion area, e.g. conversionBufferBytes / 4
    // for stereo.
    const std::uint64_t framesPerChunk =
        sound_file::conversionBufferBytes / (sizeof(std::int16_t) * channels);
    std::uint64_t done = 0;
    while (done < frames)
    {
        const std::uint64_t wanted = std::min(frames - done, framesPerChunk);
        const std::size_t delivered = std::fread(buffer, sizeof(std::int16_t) * channels, wanted, container);
        float* target = destination + done * channels;
        // -32768 maps to exactly -1.0, and 32767 maps to just under 1.0.
        for (std::size_t i = 0; i < delivered * channels; ++i)
            target[i] = static_cast<float>(buffer[i]) * (1.0f / 32768.0f);
        done += delivered;
        // A short read ends the loop, and the caller gets only the frames converted so far.
        if (delivered < wanted)
            break;
    }
    return done;
}
