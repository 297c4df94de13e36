/*
 * Implements the two non-pure members of MSoundFile. getFileName stores the text after the last
 * path separator in `name`. exportRecord writes a header, then the frames in blocks of 16384, read
 * through the subclass's readInt16 or readFloat. A source that was closed before the export is
 * closed again by a scope guard on each return after a successful open.
 */
#include "MSoundFile.h"

#include "engine/EmbeddedSampleRecord.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

const std::string& MSoundFile::getFileName()
{
    const std::string& path = getPath();
    const auto separator = platform::lastPathSeparator(path);
    // Without a separator, `name` keeps whatever it held before.
    if (separator != std::string::npos)
        name = path.substr(separator + 1);
    return name;
}

bool MSoundFile::exportRecord(std::FILE* output, std::int32_t sampleFormat)
{
    if (output == nullptr ||
        (sampleFormat != embedded_sample::int16Format && sampleFormat != embedded_sample::floatFormat))
        return false;

    const bool wasOpen = isOpen();
    if (!wasOpen && !open(getPath(), nullptr, 0))
        return false;
    struct CloseUnlessOpenBefore
    {
        MSoundFile& source;
        bool wasOpen;
        ~CloseUnlessOpenBefore()
        {
            if (!wasOpen)
                source.close();
        }
    } closer{*this, wasOpen};

    const std::int32_t channels = getNumChannels();
    const std::uint64_t frames = getNumFrames();
    if (channels < 1 || channels > 2 || frames > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    // The format codes equal the byte size of one value, so a stereo float frame is 2 x 4 = 8
    // bytes.
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(sampleFormat);
    std::uint64_t dataBytes = 0;
    // For example, 2^29 stereo float frames x 8 bytes = 2^32 bytes, which is rejected.
    if (__builtin_mul_overflow(frames, frameBytes, &dataBytes) || dataBytes >= (std::uint64_t{1} << 32))
        return false; // sample data is addressed with 32-bit byte offsets

    constexpr std::uint64_t framesPerBlock = 16384;
    const bool asInt16 = sampleFormat == embedded_sample::int16Format;
    std::unique_ptr<std::int16_t[]> ints;
    std::unique_ptr<float[]> floats;
    // The buffers are sized for two channels, the most allowed; mono uses half.
    if (asInt16)
        ints.reset(new (std::nothrow) std::int16_t[framesPerBlock * 2]);
    else
        floats.reset(new (std::nothrow) float[framesPerBlock * 2]);
    auto* block = asInt16 ? static_cast<void*>(ints.get()) : static_cast<void*>(floats.get());
    if (block == nullptr)
        return false;

    const EmbeddedSampleHeader header{sampleFormat, getSampleRate(), channels, 0,
                                      static_cast<std::int64_t>(frames)};
    bool complete = std::fwrite(&header, sizeof header, 1, output) == 1;

    // An already open reader may be positioned anywhere, so the export restarts at frame 0.
    seek(0);
    bool sourceExhausted = false;
    for (std::uint64_t done = 0; done < frames && complete;)
    {
        const std::uint64_t wanted = std::min(frames - done, framesPerBlock);
        std::uint64_t delivered = 0;
        // After one short read, later blocks are only zero-filled, not read.
        if (!sourceExhausted)
            delivered = asInt16 ? readInt16(ints.get(), wanted) : readFloat(floats.get(), wanted);
        if (delivered < wanted)
        {
            // The record keeps its declared size: missing frames are written as silence.
            sourceExhausted = true;
            std::memset(static_cast<std::uint8_t*>(block) + delivered * frameBytes, 0,
                        (wanted - delivered) * frameBytes);
        }
        complete = std::fwrite(block, frameBytes, wanted, output) == wanted;
        done += wanted;
    }
    // A padded record is complete in size but still reports failure.
    return complete && !sourceExhausted;
}
