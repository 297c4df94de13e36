#pragma once

#include "engine/MSoundFile.h"
#include "engine/MZoneParams.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class MGroup;
class MInstrument;

// One sample mapped into a group: the stored record, the values derived from it and its group for
// the voices, the sound file it reads and the zone's sample memory.
//
// Sample memory: interleaved frames of getNumChannels() values (1 or 2, as in the file), int16 when
// uses16BitSamples() (read as value x 2^-15) else float. An in-memory zone holds the whole sample
// (at least 2 frames: shorter samples are padded with silence); a streaming zone holds the head, the
// first getStreamBufferLength() frames from the record's `start`, with the loop laid out as
// streamRead lays it out.
//
// Threads: zones are built, filled and destroyed on the job thread while processing is suspended, and
// at engine destruction. Afterwards the sample memory and the head are only read (audio thread);
// the streaming thread calls streamRead for refills. The record and the derived values are single
// aligned 32-bit fields written by whichever thread changes zone or group values (relaxed atomics)
// and read by the audio thread.
class MZone
{
public:
    // Frames of the longest crossfade and of the pre-loop buffer.
    static constexpr std::int32_t maxCrossfadeLength = 48000;

    MZoneParams params{};

    // Derived values (see updateDerived).
    float attackCoef = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainGain = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    float volumeGain = 1.0f;

    // Job thread, processing suspended (or engine construction). The record is zeroed; the sample
    // mode (streaming, 16-bit, block length) is copied from the instrument's in-use settings. The
    // zone holds no sample until openSample.
    explicit MZone(MInstrument& owner);
    // Job thread, processing suspended: as above, then openSample(path, container, offset).
    MZone(MInstrument& owner, const std::string& path, std::FILE* container, std::int64_t offset);

    // Job thread, processing suspended (or engine destruction). Stops every active voice of the
    // engine without starting queued notes, so no voice refers to the zone any more; then the sound
    // file and the memory go.
    ~MZone();

    MZone(const MZone&) = delete;
    MZone& operator=(const MZone&) = delete;

    // Job thread, processing suspended. Opens the sample (an embedded record of `container` at
    // `offset` when a container is given, else the WAV file at `path`), takes the end, loop and root
    // key defaults from it, reads the sample memory (whole, or the head from frame 0 when streaming)
    // and computes the derived values. False when the sample does not open or its memory cannot be
    // allocated; the zone then stays not loaded, without memory.
    bool openSample(const std::string& path, std::FILE* container, std::int64_t offset);

    // Job thread, processing suspended, after the record was read over `params` and before the zone
    // joins its group. Clamps the frame positions into the sample, fills the pre-loop buffer of a
    // streaming zone that crossfades its loop and reads the head again from `start`. False (and the
    // zone not loaded any more) when the head's memory cannot be allocated.
    bool prepareAfterLoad();

    // Any thread that changed the zone's record or its group's record: recomputes the envelope
    // coefficients, the sustain, volume and pan gains from the record, the group record (if any)
    // and the engine's sample rate. Single precision throughout.
    void updateDerived();

    // Streaming thread (refills) or job thread (head preload). Fills one block of
    // getStreamBufferLength() frames from file frame `position` into `destination`, which holds at
    // least that many frames of getNumChannels() values, and returns the file frame at which the next
    // block continues. A looping zone (loopMode 2 or above) lays out the rest of the loop and as many
    // loop passes as fit, each crossfaded into the frames before loopStart when the zone has a
    // crossfade mode, whenever the block reaches the loop end (a block ending exactly there included;
    // the next one then starts at loopStart). A position at the loop end starts with a whole pass,
    // one beyond it is first folded into the loop. Frames the file does not deliver are zero. The
    // destination type must match uses16BitSamples(), else nothing is read and `position` is
    // returned.
    std::uint64_t streamRead(std::uint64_t position, std::int16_t* destination);
    std::uint64_t streamRead(std::uint64_t position, float* destination);

    // Any thread: 9,600 frames for crossfade mode 2, 48,000 for mode 3, else 4,800.
    std::int32_t getCrossfadeLength() const;

    // Audio thread (and any other reader). One frame of the sample memory: the index is clamped to
    // the last frame held; a one-channel sample gives the same value on both sides. A zone without
    // memory gives silence.
    void getFrame(std::uint64_t index, float& left, float& right) const noexcept
    {
        if (index > lastHeldFrame)
            index = lastHeldFrame;
        const std::uint64_t first = index * frameStride;
        const std::uint64_t second = first + frameStride - 1; // the same value for one channel
        if (int16Frames != nullptr)
        {
            left = static_cast<float>(int16Frames[first]) * (1.0f / 32768.0f);
            right = static_cast<float>(int16Frames[second]) * (1.0f / 32768.0f);
        }
        else if (floatFrames != nullptr)
        {
            left = floatFrames[first];
            right = floatFrames[second];
        }
        else
        {
            left = right = 0.0f;
        }
    }

    // Job thread: set by MGroup::addZone.
    void setGroup(MGroup* owner) { group = owner; }

    // Any thread.
    MGroup* getGroup() const { return group; }
    MInstrument& getInstrument() const { return instrument; }
    bool isLoaded() const { return loaded; }
    bool isMonoSample() const { return isMono; }
    bool isStreamingZone() const { return isStreaming; }
    bool uses16BitSamples() const { return uses16Bit; }
    std::int32_t getStreamBufferLength() const { return streamBufferLength; }
    // Any thread: what the sample had when it opened (the audio thread never asks the sound file).
    std::int32_t getNumChannels() const { return channelCount; }
    std::int32_t getSampleRate() const { return sampleRate; }
    std::uint64_t getNumFrames() const { return fileFrames; }
    // Any thread: frames of the sample memory (the whole sample, or the head), 0 without memory.
    std::uint64_t getHeldFrames() const { return heldFrames; }
    // Any thread: engine-clock milliseconds of the last disk read, 0 before the first.
    double getLastUsedTime() const { return lastUsedTime.load(std::memory_order_relaxed); }
    // Job thread (closing idle files during a load) or streaming thread: the zone's reader, or null.
    MSoundFile* getSoundFile() const { return soundFile.get(); }

    // Any thread: the sample memory, null until a sample has been read (interleaved, channels as
    // in the file; only the one matching uses16BitSamples is allocated).
    const std::int16_t* getInt16Samples() const { return int16Frames; }
    const float* getFloatSamples() const { return floatFrames; }

private:
    bool loadAll();
    bool preloadHead();
    // Uninitialised memory for `frames` frames: every caller writes all of them.
    bool allocateMemory(std::uint64_t frames);
    void freeMemory();
    void fillPreLoopBuffer();
    bool reopenForReading();
    template <typename Sample> std::uint64_t streamBlock(std::uint64_t position, Sample* destination);
    template <typename Sample>
    std::uint64_t readFrames(Sample* destination, std::uint64_t frames, std::uint64_t offsetFrames);
    template <typename Sample> void fillWhole(Sample* destination, std::uint64_t frames);
    template <typename Sample>
    void crossfadeLoop(Sample* destination, std::uint64_t first, std::uint64_t count);
    void markUsed();
    std::uint64_t fadeLength() const;

    MInstrument& instrument;
    MGroup* group = nullptr;
    bool loaded = false;
    std::atomic<double> lastUsedTime{0.0};
    bool isMono = false;
    bool isStreaming = false;
    bool uses16Bit = false;
    std::int32_t streamBufferLength = 0;
    std::int32_t channelCount = 0;
    std::int32_t sampleRate = 0;
    std::uint64_t fileFrames = 0;
    std::unique_ptr<MSoundFile> soundFile;

    std::unique_ptr<float[]> floatSamples;
    std::unique_ptr<std::int16_t[]> int16Samples;
    // What getFrame reads: the memory above, its stride and last frame, set whenever memory is.
    const float* floatFrames = nullptr;
    const std::int16_t* int16Frames = nullptr;
    std::uint64_t frameStride = 1;
    std::uint64_t heldFrames = 0;
    std::uint64_t lastHeldFrame = 0;

    // The getCrossfadeLength() frames just before loopStart (channels as in the file) that the loop
    // end fades into; allocated only for streaming zones that loop with a crossfade mode. Null (or
    // a loop that starts too early in the file) fades into silence.
    std::unique_ptr<float[]> preLoopBuffer;
    std::uint64_t preLoopFrames = 0;
};
