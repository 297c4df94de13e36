// Any bytes as an instrument file holding an embedded sample record at the offset named by the first
// byte: opening and reading every frame must neither crash nor read out of bounds, and whatever
// opens must lie inside the file.

#include "FuzzInput.h"
#include "engine/MEmbeddedSoundFile.h"
#include "platform/Files.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile input;
    input.assign(data, size);
    platform::FileHandle container = platform::openRegularFileForReading(input.path());
    if (!container)
        std::abort();

    const std::int64_t offset = size > 0 ? data[0] : 0;
    MEmbeddedSoundFile sound;
    if (!sound.open("", container.get(), offset))
        return 0;

    const std::uint64_t frames = sound.getNumFrames();
    const auto channels = static_cast<std::uint64_t>(sound.getNumChannels());
    const auto width = static_cast<std::uint64_t>(sound.getBytesPerSample());
    if (frames < 2 || channels < 1 || channels > 2 || offset + 24 + frames * channels * width > size)
        std::abort();

    std::vector<std::int16_t> ints(frames * channels);
    std::vector<float> floats(frames * channels);
    sound.seek(0);
    if (sound.readInt16(ints.data(), frames) != (width == 2 ? frames : 0))
        std::abort();
    sound.seek(0);
    if (sound.readFloat(floats.data(), frames) != frames)
        std::abort();
    // Reads are not bounded by the record: bytes that follow it in the file may be read too.
    sound.seek(frames - 1);
    const std::uint64_t tail = sound.readFloat(floats.data(), frames);
    if (tail < 1 || tail > frames)
        std::abort();
    return 0;
}
