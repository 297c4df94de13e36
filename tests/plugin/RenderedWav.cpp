/*
 * Reads a 32-bit float WAV file that a host run rendered, for end-to-end tests. renderedBy first
 * checks the run's exit code, then readFloatWav loads the file, walks its RIFF chunks, takes the
 * channel count and sample format from the fmt chunk, and at the data chunk keeps the raw bytes
 * and splits the interleaved samples into channels. Problems are reported as test expectations, so
 * a caller may get empty channels back.
 */
#include "tests/plugin/RenderedWav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace end_to_end
{
namespace
{
// Copies the bytes in the host's byte order, which matches the file's little-endian fields on
// little-endian hosts; an offset that runs past the end yields a zero value instead of reading out
// of bounds.
template <typename T> T littleAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// False, with the reason in `error`, for a file that is not such a WAV file.
bool readFloatWav(const juce::File& file, RenderedChannels& rendered, std::string& error)
{
    const auto fail = [&error](const std::string& why)
    {
        error = why;
        return false;
    };
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
        return fail("cannot read " + file.getFullPathName().toStdString());
    const auto* raw = static_cast<const unsigned char*>(block.getData());
    const std::vector<unsigned char> bytes(raw, raw + block.getSize());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return fail("not a WAV file");

    int channelCount = 0;
    bool isFloat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = static_cast<std::size_t>(littleAt<std::uint32_t>(bytes, at + 4));
        const std::size_t body = at + 8;
        // Compared with the bytes left after the header rather than computing body + size, so a
        // huge declared size cannot wrap around.
        if (size > bytes.size() - body)
            return fail("chunk runs past the end of the file");
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            auto format = littleAt<std::uint16_t>(bytes, body);
            // 0xFFFE is the extensible form, whose sub-format begins 24 bytes into the chunk;
            // format 3 with 32 bits per sample at offset 14 means IEEE float.
            if (format == 0xFFFE && size >= 26)
                format = littleAt<std::uint16_t>(bytes, body + 24); // the sub-format's first two bytes
            channelCount = littleAt<std::uint16_t>(bytes, body + 2);
            isFloat = format == 3 && littleAt<std::uint16_t>(bytes, body + 14) == 32;
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (!isFloat || channelCount < 1)
                return fail("not 32-bit float samples");
            rendered.data.assign(bytes.begin() + static_cast<long>(body),
                                 bytes.begin() + static_cast<long>(body + size));
            // Example: 32 bytes of stereo give 32 / (4 * 2) = 4 frames; the bytes of any trailing
            // partial frame are dropped.
            const std::size_t frames = size / (4u * static_cast<std::size_t>(channelCount));
            rendered.channels.assign(static_cast<std::size_t>(channelCount), std::vector<float>(frames));
            for (std::size_t frame = 0; frame < frames; ++frame)
                for (std::size_t channel = 0; channel < rendered.channels.size(); ++channel)
                    rendered.channels[channel][frame] =
                        littleAt<float>(rendered.data, (frame * rendered.channels.size() + channel) * 4);
            return true;
        }
        // Chunk bodies are padded to an even length, so after a 7-byte chunk the next header
        // starts 8 bytes past its body.
        at = body + size + (size & 1u);
    }
    return fail("no data chunk");
}
} // namespace

RenderedChannels renderedBy(const HostRun& run, const juce::File& file)
{
    RenderedChannels rendered;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::string error;
    EXPECT_TRUE(readFloatWav(file, rendered, error)) << error;
    return rendered;
}

} // namespace end_to_end
