#pragma once

#include <cstdint>

class MZone;

// One voice of the engine's pool: plays one note of one zone. The pool is built up front (see
// MInstrument::buildVoices) and its voices are reused for every note.
//
// Threads: the audio thread runs note dispatch and the render. The message thread (panic, reset) and
// the job thread (load) may also stop or release voices; the flags those calls change are single
// bytes accessed as relaxed atomics.
class MVoice
{
public:
    // Job or message thread, while the pool is built.
    MVoice() = default;
    // Job or message thread, while the pool is rebuilt or the engine destroyed.
    virtual ~MVoice() = default;

    MVoice(const MVoice&) = delete;
    MVoice& operator=(const MVoice&) = delete;

    // Audio thread. Records a note for a voice that is fading out after a steal; starting a note on
    // a free voice belongs to the note playback code, which is not built yet: such a call returns
    // false and leaves the voice idle.
    virtual bool startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag);

    // Any thread.
    MZone* getZone() const { return zone; }
    bool isActive() const;
    bool isReleasing() const;

    // Audio thread; the message thread for reset and panic.
    void noteOff();
    void kill();
    // Any thread that may stop voices (audio; message for panic; job while processing is suspended).
    // The voice becomes idle; a queued note then starts at once.
    void stop();
    // Audio thread.
    void steal();
    // Any thread that may stop voices.
    void cancelQueuedNote();

    // Audio thread.
    std::uint8_t getNote() const { return note; }
    std::uint8_t getChannelTag() const { return channelTag; }
    double getStartTime() const { return startTime; }
    void setStartTime(double timeMs) { startTime = timeMs; }
    bool isHeld() const { return heldBySustain; }
    void setHeld(bool held) { heldBySustain = held; }
    bool isQueuedFor(std::uint8_t queuedFor, std::uint8_t tag) const;
    bool isQueued() const;

protected:
    MZone* zone = nullptr;
    bool isMono = false;
    bool isStreaming = false;
    bool uses16Bit = false;
    std::int32_t streamBufferLength = 0;
    std::int32_t interpolationMode = 0;
    bool active = false;
    bool releasing = false;
    bool attacking = false;
    bool heldBySustain = false;
    double startTime = 0.0;
    bool queued = false;
    bool fastRelease = false;
    MZone* queuedZone = nullptr;
    std::uint8_t queuedNote = 0;
    std::uint8_t queuedVelocity = 0;
    std::uint8_t queuedChannelTag = 0;
    double rate = 1.0;
    double baseRate = 1.0;
    double position = 0.0;
    std::uint8_t note = 0;
    std::uint8_t baseNote = 0;
    std::uint8_t channelTag = 0;
    double gainLeft = 0.0;
    double gainRight = 0.0;
    float envelopeLevel = 0.0f;
    float velocityGain = 0.0f;
    float glideRatio = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTimeMs = 0.0f;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
};
