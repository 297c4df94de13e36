#pragma once

#include "engine/MZoneParams.h"

#include <cstdint>
#include <memory>

class MGroup;
class MInstrument;

// One sample mapped into a group: the stored record, the values derived from it and its group for
// the voices, and the zone's sample memory.
//
// Threads: zones are built, filled and destroyed on the job thread while processing is suspended, and
// at engine destruction. The record and the derived values are single aligned 32-bit fields written
// by whichever thread changes zone or group values (relaxed atomics) and read by the audio thread.
class MZone
{
public:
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
    // zone holds no sample until the sound-file side opens one.
    explicit MZone(MInstrument& owner);

    // Job thread, processing suspended (or engine destruction). Stops every active voice of the
    // engine without starting queued notes, so no voice refers to the zone any more.
    ~MZone();

    MZone(const MZone&) = delete;
    MZone& operator=(const MZone&) = delete;

    // Any thread that changed the zone's record or its group's record: recomputes the envelope
    // coefficients, the sustain, volume and pan gains from the record, the group record (if any)
    // and the engine's sample rate. Single precision throughout.
    void updateDerived();

    // Job thread: set by MGroup::addZone.
    void setGroup(MGroup* owner) { group = owner; }

    // Any thread.
    MGroup* getGroup() const { return group; }
    MInstrument& getInstrument() const { return instrument; }
    bool isLoaded() const { return loaded; }
    double getLastUsedTime() const { return lastUsedTime; }
    bool isMonoSample() const { return isMono; }
    bool isStreamingZone() const { return isStreaming; }
    bool uses16BitSamples() const { return uses16Bit; }
    std::int32_t getStreamBufferLength() const { return streamBufferLength; }

    // Any thread: the sample memory, null until a sample has been read (interleaved, channels as
    // in the file; only the one matching uses16BitSamples is allocated).
    const std::int16_t* getInt16Samples() const { return int16Samples.get(); }
    const float* getFloatSamples() const { return floatSamples.get(); }

private:
    MInstrument& instrument;
    MGroup* group = nullptr;
    bool loaded = false;
    double lastUsedTime = 0.0;
    bool isMono = false;
    bool isStreaming = false;
    bool uses16Bit = false;
    std::int32_t streamBufferLength = 0;
    std::unique_ptr<float[]> floatSamples;
    std::unique_ptr<std::int16_t[]> int16Samples;
    // The frames just before loopStart that the loop end fades into; allocated only for zones that
    // crossfade their loop.
    std::unique_ptr<float[]> preLoopBuffer;
};
