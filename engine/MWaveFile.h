#pragma once

#include "engine/MSoundFile.h"
#include "platform/Files.h"

// Reads a PCM WAV file (format tag 1; 1 or 2 channels; packed 8, 16, 24 or 32-bit samples) named by a
// path. The file is open only between open/reopen and close, so that thousands of streamed samples
// stay within the process's limit of open files. Every open parses the header again.
//
// Damaged files fail to open: a "data" chunk before "fmt ", a sample size other than 8, 16, 24 or 32
// bits, a block alignment other than channels x bytes per sample, a negative chunk size, a file
// without "fmt " or "data". A "data" chunk that claims more bytes than the file holds is cut to the
// whole frames present, and the loop and cue counts of "smpl" and "cue " to the bytes present; the
// chunk walk moves forward by at least one chunk header each step and stops at the end of the file.
//
// Threads: job or streaming thread, one at a time per reader (see MSoundFile).
class MWaveFile : public MSoundFile
{
public:
    // Any thread. A closed reader with the defaults: 44,100 Hz, 2 channels, no frames.
    MWaveFile() = default;
    // Closes the file when it is open.
    ~MWaveFile() override;

    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    void reopen() override;
    void close() override;
    std::uint64_t readInt16(std::int16_t* destination, std::uint64_t frames) override;
    std::uint64_t readFloat(float* destination, std::uint64_t frames) override;
    void seek(std::uint64_t frame) override;

    bool isOpen() const override { return opened; }
    std::int32_t getSampleRate() const override { return layout.sampleRate; }
    std::int32_t getNumChannels() const override { return layout.numChannels; }
    std::uint64_t getNumFrames() const override { return layout.numFrames; }
    std::uint64_t getByteSize() const override { return layout.riffSize; }
    std::int32_t getBytesPerSample() const override { return layout.bytesPerSample; }
    const std::string& getPath() const override { return filePath; }
    bool hasUnityNote() const override { return layout.hasUnityNote; }
    bool hasLoop() const override { return layout.hasLoop; }
    std::uint64_t getLoopStart() const override { return layout.loopStart; }
    std::uint64_t getLoopEnd() const override { return layout.loopEnd; }
    std::uint8_t getUnityNote() const override { return layout.unityNote; }

    // What the header parse yields; public so that the parse can be done on its own.
    struct Layout
    {
        std::int64_t dataOffset = 0;
        std::int32_t sampleRate = 44100;
        std::int32_t numChannels = 2;
        bool hasUnityNote = false;
        bool hasLoop = false;
        std::int32_t bytesPerSample = 0;
        std::uint64_t loopStart = 0;
        std::uint64_t loopEnd = 0;
        std::uint64_t blockAlign = 0;
        std::uint32_t riffSize = 0;
        std::uint64_t numFrames = 0;
        std::uint8_t unityNote = 0;
    };

    // Any thread. Parses the WAV header of an open stream; false when the file is not usable.
    static bool parseLayout(std::FILE* file, Layout& layout);

private:
    template <typename Sample, typename Convert>
    std::uint64_t readThroughConversionBuffer(Sample* destination, std::uint64_t frames, Convert convert);

    platform::FileHandle file;
    bool opened = false;
    Layout layout; // of the last file opened
    std::string filePath;
};
