#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// Number of MWaveFile readers whose file is open, across every engine of the plug-in file. The loader
// reads it to decide how many idle files to close. Any thread.
inline std::atomic<std::int32_t> openSoundFileCount{0};

// A sample source that delivers interleaved frames as 16-bit integers or 32-bit floats, positioned by
// frame. A zone owns one and deletes it with itself.
//
// Threads: a reader is used by one thread at a time, the loading job thread while an instrument loads
// and the streaming thread afterwards; never by the audio thread (reads touch the disk).
//
// Frame positions and counts are unsigned 64-bit, like the zone record's frame fields.
class MSoundFile
{
public:
    MSoundFile() = default;
    MSoundFile(const MSoundFile&) = delete;
    MSoundFile& operator=(const MSoundFile&) = delete;

    // The virtual operations keep this order.
    virtual ~MSoundFile() = default;

    // Opens the source: a WAV reader opens and parses `path` (container and offset ignored); an
    // embedded reader reads the record header at `offset` in `container` (path ignored). False when
    // the source cannot be used; the reader is then closed.
    virtual bool open(const std::string& path, std::FILE* container, std::int64_t offset) = 0;

    // Opens a closed WAV reader again with its last path (the header is parsed again).
    virtual void reopen() = 0;

    // Closes a WAV reader's file; an embedded reader never closes its container.
    virtual void close() = 0;

    // Writes the whole sound to `output` as an embedded sample record (24-byte header, then every
    // frame as int16 for sampleFormat 2 or float for 4). A closed source is opened through getPath
    // for the export and closed again afterwards. False when the format is neither 2 nor 4, the
    // source does not open, the record's sample data would reach 4 GiB, a read comes up short (the
    // missing frames are written as zeros so the record keeps its declared size) or a write fails.
    virtual bool exportRecord(std::FILE* output, std::int32_t sampleFormat);

    // Reads `frames` frames from the current position into `destination` (frames x channels values).
    // Returns the frames delivered; 0 when not open. What lies beyond the delivered frames in the
    // destination is left untouched.
    virtual std::uint64_t readInt16(std::int16_t* destination, std::uint64_t frames) = 0;
    virtual std::uint64_t readFloat(float* destination, std::uint64_t frames) = 0;

    // Positions the next read at `frame`; nothing when not open.
    virtual void seek(std::uint64_t frame) = 0;

    virtual bool isOpen() const = 0;
    virtual std::int32_t getSampleRate() const = 0;
    virtual std::int32_t getNumChannels() const = 0;
    virtual std::uint64_t getNumFrames() const = 0;
    virtual std::uint64_t getByteSize() const = 0;
    virtual std::int32_t getBytesPerSample() const = 0;
    virtual const std::string& getPath() const = 0;

    // The text after the last '/' of getPath, also stored in `name`; a path without '/' returns
    // `name` unchanged.
    virtual const std::string& getFileName();

    virtual bool hasUnityNote() const = 0;
    virtual bool hasLoop() const = 0;
    virtual std::uint64_t getLoopStart() const = 0;
    virtual std::uint64_t getLoopEnd() const = 0;
    virtual std::uint8_t getUnityNote() const = 0;

protected:
    std::string name;
};
