#pragma once

#include "engine/RelaxedAccess.h"

#include <cstdint>

class MInstrument;
class MZone;

// Engine values that every voice reads while it steps its pitch, read once per output sample for the
// whole in-memory pool: they do not change while the voices of one sample render.
struct MVoicePitchContext
{
    float pitchRatio = 1.0f;    // the engine's smoothed bend
    bool pitchMoving = false;   // bend smoothing under way or an LFO depth above 0
    bool lfoOnPitch = false;    // the LFO targets pitch
    float lfoPitchRatio = 1.0f; // the LFO's pitch ratio, when it targets pitch
};

// The same engine values for each sample of a run, side by side so that a voice steps its pitch for
// the whole run at once.
struct MVoiceRunPitch
{
    const float* bendRatio; // the engine's smoothed bend
    const float* lfoRatio;  // the LFO's pitch ratio where it targets pitch, else 1 (which changes no product)
    const bool* moving;     // bend smoothing under way or an LFO depth above 0
    bool movingThroughout;  // `moving` holds for every sample

    // The values from sample k of the run on.
    MVoiceRunPitch from(int k) const { return {bendRatio + k, lfoRatio + k, moving + k, movingThroughout}; }
};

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

    // Audio thread. A free voice starts the zone's note (true); an active one retriggers it legato,
    // gliding from its sounding pitch (true); a voice fading out after a steal records the note,
    // which starts once the fade has ended (false). False for no zone.
    virtual bool startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag);

    // Audio thread: one output frame into left and right (overwritten); false, with the outputs
    // untouched, when the voice is idle. Steps envelope, gains, glide and position.
    virtual bool renderNextSample(float& left, float& right);

    // Audio thread, only for a voice whose dynamic type is MVoice itself (an in-memory pool; never a
    // streaming voice): the same frame, bit for bit, as renderNextSample, with the frame reads, the
    // interpolation and the envelope inlined instead of reached through virtual calls.
    bool renderInMemorySample(float& left, float& right, const MVoicePitchContext& pitch);
    // Audio thread, as the voice's renderNextSample, for up to `count` consecutive samples into left[k]
    // and right[k] with the pitch values of each: the number of samples rendered before the voice fell
    // idle (those renderNextSample would have returned true for), fewer where the voice's source
    // changes (a streaming voice entering another half). Only for a voice that canRenderInRuns.
    virtual int renderRun(float* left, float* right, int count, const MVoiceRunPitch& pitch);
    // The longest run renderRun renders at once.
    static constexpr int maxRunLength = 64;
    // 2^53: from here on a double no longer holds every whole frame position. A voice whose position
    // reaches it (or is not a number) stops.
    static constexpr double maxFramePosition = 9007199254740992.0;
    // Audio thread: no queued note (which would start from inside a step and read the engine's
    // values of that moment), and the voice reads its frames as renderRun can.
    virtual bool canRenderInRuns() const
    {
        return !relaxedLoad(queued) && !(isStreaming && streamBufferLength > 0);
    }

    // Any thread.
    MZone* getZone() const { return relaxedLoad(zone); }
    bool isActive() const { return relaxedLoad(active); }
    bool isReleasing() const { return relaxedLoad(releasing); }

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
    bool isHeld() const { return relaxedLoad(heldBySustain); }
    void setHeld(bool held) { relaxedStore(heldBySustain, held); }
    bool isQueuedFor(std::uint8_t queuedFor, std::uint8_t tag) const;
    bool isQueued() const { return relaxedLoad(queued); }

    // Audio thread: one envelope step.
    virtual void updateEnvelope();
    // Audio thread: the frame at a fractional position by the voice's interpolation mode.
    virtual void getInterpolatedFrame(double framePosition, float& left, float& right);
    // Audio thread: one frame of the zone's sample memory (the flag is for streaming voices).
    virtual void getFrame(std::uint64_t index, float& left, float& right, bool fromNextHalf);
    // Audio thread: rate from the base rate, the engine's smoothed bend, the glide and the pitch LFO.
    void updatePitchRate();

    // Audio thread (and tests between renders).
    double getPosition() const { return position; }
    double getRate() const { return rate; }
    float getEnvelopeLevel() const { return envelopeLevel; }
    float getGlideRatio() const { return glideRatio; }
    float getVelocityGain() const { return velocityGain; }

private:
    // The rest of a sample once the frame is read and the envelope stepped: envelope and gains
    // applied, glide and pitch, position. Returns whether the voice still plays.
    // With `pitch` null, the pitch values come from the engine.
    bool applyGainsAndAdvance(float& left, float& right, const MVoicePitchContext* pitch);
    // The in-memory frame at the voice's position, as getInterpolatedFrame gives it.
    void readInMemoryFrame(float& left, float& right) const;
    // The position as the frame read takes it.
    double framePositionNow() const;

protected:
    // The steps of one sample's state, for the sample-by-sample render; these and the run's passes
    // below are defined inline in engine/MVoiceSteps.h.
    void updatePitchRate(const MVoicePitchContext& pitch);
    void stepEnvelope();
    // Gains ramped toward the zone's volume and pan.
    void stepGains();
    // Where the zone's record loops and ends, as positions. The record does not change while the
    // voice plays (its loop mode may), so a run reads them once.
    struct PlayBounds
    {
        bool looping;
        double loopStart;
        double loopEnd;
        double end;
        double limit; // positions below it neither loop nor end the note
    };
    PlayBounds playBounds() const;
    // The position one step of `rate` on, wrapped in the loop; `ends` when the note ends with the step
    // (a position that cannot be stepped to is not taken); `wrapsToFirstFrame` when it wrapped into a
    // loop that starts at frame 0. Small enough to stay in registers.
    struct PositionStep
    {
        double position;
        bool ends;
        bool wrapsToFirstFrame;
    };
    // The length of the loop from frame 0 the bounds describe, for a step that wrapped into it.
    static std::uint64_t loopFromFirstFrameOf(const PlayBounds& bounds);
    static PositionStep stepPosition(double from, double rate, const PlayBounds& bounds);
    // Glide, pitch and position; false when the voice fell idle.
    bool advance(const MVoicePitchContext* pitch, const PlayBounds& bounds);

    // A run's state, stepped chain by chain: the envelope, the glide and pitch, the position and the
    // gains each depend only on their own past (and the pitch values), so each chain runs through the
    // run's samples as a loop of its own, the same operations in the same order as sample by sample.
    // Each step's values are kept; once the run's length is known (a chain may end the voice, a
    // streaming voice's half may change), the voice takes the state of the run's last step.
    struct RunSteps;
    // The passes of every voice: envelope, pitch, position and gains.
    void stepRunState(RunSteps& run, const MVoiceRunPitch& pitch) const;
    // Each pass reads the voice's state as it was when the run began and may shorten the run (a pass
    // that went further than the run's final length leaves values past it that are never read).
    void stepEnvelopeRun(RunSteps& run) const;
    void stepPitchRun(RunSteps& run, const MVoiceRunPitch& pitch) const;
    void stepPositionRun(RunSteps& run, const PlayBounds& bounds) const;
    void stepGainsRun(RunSteps& run) const;
    // The position each sample's frame is read at, as framePositionNow gives it.
    static void framePositionsOfRun(RunSteps& run, double startPosition);
    // The state after the run's last step; the voice falls idle if it ended there.
    void takeRunState(const RunSteps& run);
    // The run's frames times their envelope and gains.
    static void applyRunGains(const RunSteps& run, float* left, float* right, int count);
    // Once in a note, in the run of its first wrap into a loop from frame 0: the frames after the wrap,
    // read again with the loop's last frame before frame 0.
    void readFramesAfterFirstWrap(const RunSteps& run, float* left, float* right) const;

    // The engine of the zone last started, for its settings and smoothed values.
    MInstrument* instrument = nullptr;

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
    // The length of the loop from frame 0 that the note has wrapped into, 0 before: from the first wrap
    // on, the frame before frame 0 is the loop's last frame (which the wrap continues from), not
    // silence, so that the loop repeats without a seam.
    std::uint64_t loopFromFirstFrame = 0;
};
