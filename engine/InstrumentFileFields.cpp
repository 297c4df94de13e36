/*
 * Reads instrument-file fields from a stdio stream: strings byte by byte up to a zero, and an
 * input that records the file size once, so that its seeks and counts stay within it.
 */
#include "engine/InstrumentFileFields.h"

#include <algorithm>
#include <cstring>
#include <vector>

platform::FileHandle openFileUtf8(const std::string& path)
{
    return platform::openRegularFileForReading(path);
}

std::string readCString(std::FILE* file, std::size_t maxLength)
{
    std::string text;
    if (file == nullptr)
        return text;
    for (std::size_t i = 0; i < maxLength; ++i)
    {
        const int c = platform::readByteUnlocked(file);
        // A zero byte is consumed and ends the field; the end of the file ends it too, so a cut
        // string returns the bytes read.
        if (c == EOF || c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

InstrumentFileInput::InstrumentFileInput(std::FILE* stream) : file(stream)
{
    // Measures the size by seeking to the end, then goes back to where the stream was; if that
    // seek fails, the size stays 0, and a negative start goes back to 0.
    const std::int64_t start = platform::tellFile(file);
    if (platform::seekFile(file, 0, SEEK_END))
        fileSize = std::max<std::int64_t>(0, platform::tellFile(file));
    platform::seekFile(file, std::max<std::int64_t>(0, start), SEEK_SET);
}

std::int64_t InstrumentFileInput::position() const
{
    return platform::tellFile(file);
}

std::int64_t InstrumentFileInput::bytesLeft() const
{
    const std::int64_t at = position();
    return at < 0 ? 0 : std::max<std::int64_t>(0, fileSize - at);
}

bool InstrumentFileInput::seek(std::int64_t offset) const
{
    // The offset is clamped to 0..size, so a seek past the end lands on the end.
    return platform::seekFile(file, std::clamp<std::int64_t>(offset, 0, fileSize), SEEK_SET);
}

bool InstrumentFileInput::readBytes(void* destination, std::size_t count) const
{
    // Through a scratch copy, so that a short read changes only the bytes it delivered.
    std::uint8_t scratch[1024];
    auto* target = static_cast<std::uint8_t*>(destination);
    while (count > 0)
    {
        const std::size_t wanted = std::min(count, sizeof scratch);
        const std::size_t got = std::fread(scratch, 1, wanted, file);
        std::memcpy(target, scratch, got);
        if (got < wanted)
            return false;
        target += got;
        count -= got;
    }
    return true;
}

std::int32_t InstrumentFileInput::boundedCount(std::int32_t count) const
{
    if (count <= 0)
        return 0;
    // For example, a count of 500 with 120 bytes left gives 120.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, bytesLeft()));
}
