// Any bytes as a WAV file: opening, reading every frame both ways, seeking to the loop, reopening and
// exporting must neither crash nor read out of bounds; an exported record must read back as the
// source.

#include "FuzzInput.h"
#include "engine/MEmbeddedSoundFile.h"
#include "engine/MWaveFile.h"
#include "platform/Files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void readEverything(MSoundFile& sound, std::vector<std::int16_t>& ints, std::vector<float>& floats)
{
    const std::uint64_t frames = sound.getNumFrames();
    const std::uint64_t values = frames * static_cast<std::uint64_t>(sound.getNumChannels());
    ints.assign(values, 0);
    floats.assign(values, 0.0f);
    sound.seek(0);
    const std::uint64_t intFrames = sound.readInt16(ints.data(), frames);
    sound.seek(0);
    const std::uint64_t floatFrames = sound.readFloat(floats.data(), frames);
    if (intFrames > frames || floatFrames > frames)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile input;
    static fuzz::MemoryFile exported;
    input.assign(data, size);

    const std::int32_t openBefore = openSoundFileCount.load();
    {
        MWaveFile wave;
        if (!wave.open(input.path(), nullptr, 0))
        {
            if (openSoundFileCount.load() != openBefore || wave.isOpen())
                std::abort();
            return 0;
        }
        const int channels = wave.getNumChannels();
        if (channels != 1 && channels != 2)
            std::abort();
        // The frame count never claims more than the file holds, so callers can size buffers by it.
        const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * wave.getBytesPerSample();
        if (wave.getNumFrames() > size / frameBytes)
            std::abort();

        std::vector<std::int16_t> ints;
        std::vector<float> floats;
        readEverything(wave, ints, floats);

        std::vector<float> frame(4);
        wave.seek(wave.getLoopStart());
        wave.readFloat(frame.data(), 2);
        wave.seek(wave.getLoopEnd());
        wave.readInt16(reinterpret_cast<std::int16_t*>(frame.data()), 2);
        wave.getFileName();

        wave.close();
        wave.reopen();
        if (!wave.isOpen())
            std::abort(); // the same bytes parse the same way

        if (::ftruncate(exported.descriptor(), 0) != 0)
            std::abort();
        std::FILE* out = ::fdopen(::dup(exported.descriptor()), "wb");
        const bool complete = wave.exportRecord(out, 4);
        std::fclose(out);

        platform::FileHandle container = platform::openRegularFileForReading(exported.path());
        MEmbeddedSoundFile record;
        if (complete && container && record.open("", container.get(), 0))
        {
            std::vector<std::int16_t> recordInts;
            std::vector<float> recordFloats;
            readEverything(record, recordInts, recordFloats);
            if (recordFloats.size() != floats.size() ||
                std::memcmp(recordFloats.data(), floats.data(), floats.size() * sizeof(float)) != 0)
                std::abort();
        }
    }
    if (openSoundFileCount.load() != openBefore)
        std::abort();
    return 0;
}
