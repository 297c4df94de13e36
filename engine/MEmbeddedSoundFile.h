#pragma once

#include "engine/EmbeddedSampleRecord.h"
#include "engine/MSoundFile.h"

// Reads an embedded sample record that lies inside an open instrument file. The container stream
// belongs to the engine, which keeps it open while zones read from it; this reader never closes it.
// Records that cannot be played fail to open: a sample format other than 2 or 4, a channel count
// other than 1 or 2, fewer than 2 frames, a sample rate of 0 or less, or sample data reaching past
// the end of the container.
//
// Threads: job or streaming thread; the records of one container are read by one thread at a time.
class MEmbeddedSoundFile : public MSoundFile
{
public:
    // Any thread. A closed reader.
    MEmbeddedSoundFile() = default;
    ~MEmbeddedSoundFile() override = default;

    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    void reopen() override {}
    void close() override {}
    std::uint64_t readInt16(std::int16_t* destination, std::uint64_t frames) override;
    std::uint64_t readFloat(float* destination, std::uint64_t frames) override;
    void seek(std::uint64_t frame) override;

    bool isOpen() const override { return opened; }
    std::int32_t getSampleRate() const override { return header.sampleRate; }
    std::int32_t getNumChannels() const override { return header.numChannels; }
    std::uint64_t getNumFrames() const override { return static_cast<std::uint64_t>(header.numFrames); }
    // The record's header and numFrames x sampleFormat bytes.
    std::uint64_t getByteSize() const override
    {
        return embedded_sample::headerBytes +
               static_cast<std::uint64_t>(header.numFrames) * static_cast<std::uint64_t>(header.sampleFormat);
    }
    std::int32_t getBytesPerSample() const override { return header.sampleFormat; }
    const std::string& getPath() const override { return name; }
    bool hasUnityNote() const override { return false; }
    bool hasLoop() const override { return false; }
    std::uint64_t getLoopStart() const override { return 0; }
    std::uint64_t getLoopEnd() const override { return 0; }
    std::uint8_t getUnityNote() const override { return 0; }

    // Any thread. Whether a record header read at `recordOffset` can be played from a container of
    // `containerSize` bytes.
    static bool isPlayable(const EmbeddedSampleHeader& header, std::int64_t recordOffset,
                           std::int64_t containerSize);

private:
    std::FILE* container = nullptr;
    std::int64_t recordOffset = 0;
    bool opened = false;
    EmbeddedSampleHeader header{};
};
